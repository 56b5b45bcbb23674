// Converting a large GoatTracker 2 song: 127 patterns of 64 rows with notes, instrument changes
// and commands on every channel's rows, into a freshly loaded driver.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "converter/qmr_interface.h"
#include "converter/source_sng.h"
#include "support/test_platform.h"

namespace
{
    constexpr int PatternCount = 127;
    constexpr int RowCount = 64;
    constexpr int InstrumentCount = 31;

    // Writes the row count, then the whole left column, then the whole right column, not pairs:
    // 200 rows add 401 bytes. The count is stored in one byte, so it must not exceed 255.
    void AppendTable(std::vector<unsigned char>& ioBytes, int inRowCount, unsigned char inLeft, unsigned char inRight)
    {
        ioBytes.push_back(static_cast<unsigned char>(inRowCount));
        ioBytes.insert(ioBytes.end(), inRowCount, inLeft);
        ioBytes.insert(ioBytes.end(), inRowCount, inRight);
    }

    // Appends the sections in the order the file format fixes: header, order lists, instruments,
    // four tables, patterns. Nothing marks where a section starts, so a wrong count byte would
    // shift everything after it.
    std::vector<unsigned char> MakeLargeSong()
    {
        std::vector<unsigned char> bytes = { 'G', 'T', 'S', '5' };
        bytes.resize(100);
        bytes.push_back(1);
        for (int channel = 0; channel < 3; ++channel)
        {
            std::vector<unsigned char> list;
            // Deals the patterns out in turn, so each is used exactly once: channel 0 gets 0, 3,
            // up to 126, which is 43 patterns, and the other two get 42 each.
            for (int pattern = channel; pattern < PatternCount; pattern += 3)
                list.push_back(static_cast<unsigned char>(pattern));
            list.push_back(0xff);
            // The size includes the 0xff end mark but not the restart byte pushed after the list,
            // so channel 0 stores 44.
            bytes.push_back(static_cast<unsigned char>(list.size()));
            bytes.insert(bytes.end(), list.begin(), list.end());
            bytes.push_back(0x00);
        }

        bytes.push_back(InstrumentCount);
        for (int instrument = 1; instrument <= InstrumentCount; ++instrument)
        {
            bytes.insert(bytes.end(), { 0x09, 0x88, static_cast<unsigned char>(instrument), 1, static_cast<unsigned char>(instrument % 2), 0, 0, 0x02, 0x09 });
            bytes.insert(bytes.end(), 16, 'a');
        }
        AppendTable(bytes, 200, 0x41, 0x00);
        AppendTable(bytes, 200, 0x20, 0x10);
        AppendTable(bytes, 200, 0x00, 0x40);
        AppendTable(bytes, 8, 0x00, 0x20);

        bytes.push_back(PatternCount);
        const unsigned char commands[] = { 0x0, 0x1, 0x0, 0x3, 0x0, 0x4, 0x5, 0x8, 0xa, 0x0 };
        for (int pattern = 0; pattern < PatternCount; ++pattern)
        {
            // One more than the playable rows, for the end row appended after the loop.
            bytes.push_back(RowCount + 1);
            for (int row = 0; row < RowCount; ++row)
            {
                const unsigned char command = commands[(pattern + row) % sizeof(commands)];
                // Pattern 1, row 4 gives note 0x7d, instrument 6, command 4 and parameter 5. Notes
                // stay within 0x60 to 0xbb, and the parameters of commands below 5 within 1 to 8,
                // matching the eight rows of the last table.
                bytes.insert(bytes.end(), { static_cast<unsigned char>(0x60 + (pattern + row * 7) % 92),
                                            static_cast<unsigned char>(row % 4 == 0 ? 1 + (pattern + row) % InstrumentCount : 0), command,
                                            static_cast<unsigned char>(command >= 5 ? (row * 3) % 16 : 1 + row % 8) });
            }
            bytes.insert(bytes.end(), { 0xff, 0x00, 0x00, 0x00 });
        }
        return bytes;
    }

    void ConvertLargeSong(benchmark::State& inState)
    {
        const std::vector<unsigned char> bytes = MakeLargeSong();
        const std::string driver = std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg";
        std::ostringstream discarded;
        // Console output is caught in a string for the duration of the loop, so that terminal
        // speed does not enter the timing.
        std::streambuf* const output = std::cout.rdbuf(discarded.rdbuf());
        for (auto _ : inState)
        {
            TestSupport::TestPlatform platform;
            QMR::Interface song(&platform);
            if (!song.LoadFile(driver))
            {
                inState.SkipWithError("the driver did not load");
                // Leaves by break, not return, so that the restoring of std::cout below still
                // runs; otherwise it would keep pointing at a destroyed buffer.
                break;
            }
            Converter::SourceSng converter(&song, nullptr, bytes.data(), bytes.size());
            converter.Convert(0, false);
            benchmark::DoNotOptimize(song.GetCount(1));
            // Empties the caught text so that it does not pile up over the iterations.
            discarded.str({});
        }
        std::cout.rdbuf(output);
        inState.SetBytesProcessed(static_cast<int64_t>(inState.iterations()) * static_cast<int64_t>(bytes.size()));
    }
}

BENCHMARK(ConvertLargeSong)->Unit(benchmark::kMillisecond);
