#pragma once

// Names what a file is that the tool does not convert, from the magic bytes of formats it
// knows of: MOD modules with other channel counts, XM, S3M and IT modules, GoatTracker 1 songs
// and song files this tool has written.
#include <string>

namespace Converter
{
    // The line that tells the user what the file is, or an empty text when it cannot be told.
    std::string DescribeUnconvertedFormat(const unsigned char* inData, long long inDataSize);
}
