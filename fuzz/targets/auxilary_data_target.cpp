// The auxiliary data reader on any stream. What it read must save, and the saved stream must
// read back to the same saved stream.
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_target.h"
#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "utils/c64file.h"

#include <vector>

namespace
{
    constexpr unsigned short StreamAddress = 0x1000;
    // 0xEFFF bytes: the start address plus this length is 0xFFFF, so sizes and end addresses fit
    // 16 bits and the casts below lose nothing.
    constexpr std::size_t LongestStream = 0xFFFF - StreamAddress;

    std::vector<unsigned char> Saved(const Editor::AuxilaryDataCollection& inCollection)
    {
        // A placeholder byte to create the file with. The writer starts right behind it and the
        // returned copy skips it, leaving only what Save wrote.
        const unsigned char start = 0;
        auto file = Utility::C64File::CreateFromData(StreamAddress, &start, 1);
        Utility::C64FileWriter writer(*file, StreamAddress + 1, true);
        inCollection.Save(writer);
        return std::vector<unsigned char>(file->GetData() + 1, file->GetData() + file->GetDataSize());
    }
}

QMR_FUZZ_TARGET(auxilary_data)
{
    if (inSize == 0 || inSize > LongestStream)
        return;
    const auto stream = Utility::C64File::CreateFromData(StreamAddress, inData, static_cast<unsigned short>(inSize));
    Utility::C64FileReader reader(*stream, StreamAddress);
    Editor::AuxilaryDataCollection collection;
    // The result is ignored because arbitrary input may well be malformed; whatever was read is
    // still put through the save.
    collection.Load(reader);
    if (!collection.CanSave() || collection.GetSaveSize() > LongestStream)
        return;

    const std::vector<unsigned char> saved = Saved(collection);
    if (saved.size() != collection.GetSaveSize())
        Fuzz::Breach("the saved auxiliary data is not as long as announced");
    const auto saved_stream = Utility::C64File::CreateFromData(StreamAddress, saved.data(), static_cast<unsigned short>(saved.size()));
    Utility::C64FileReader saved_reader(*saved_stream, StreamAddress);
    Editor::AuxilaryDataCollection reloaded;
    // Here the result counts, since this stream was written by Save itself.
    if (!reloaded.Load(saved_reader))
        Fuzz::Breach("saved auxiliary data does not read to its terminator");
    // Compares the two saved streams, not the input, which may differ from its saved form.
    if (Saved(reloaded) != saved)
        Fuzz::Breach("saved auxiliary data reads back different");
}
