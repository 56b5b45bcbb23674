// Cost of parsing the driver description and of packing and unpacking sequences and order lists.
#include <benchmark/benchmark.h>

#include "runtime/editor/datasources/datasource_orderlist.h"
#include "runtime/editor/datasources/datasource_sequence.h"
#include "runtime/editor/driver/driver_info.h"
#include "runtime/editor/driver/driver_state.h"
#include "runtime/emulation/cpumemory.h"
#include "support/test_platform.h"
#include "utils/c64file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace
{
    // Throws when the file is missing, so that no benchmark goes on to time an empty buffer.
    std::vector<unsigned char> ReadDriverFile()
    {
        std::ifstream file(QMR_SOURCE_DIR "/drivers/qmrdriver11_00.prg", std::ios::binary);
        if (!file)
            throw std::runtime_error("driver file missing");
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
    }

    // The shipped driver parsed and copied into a memory image.
    struct LoadedDriver
    {
        // Members initialise in declaration order, not in the order written here: m_PRG must stay
        // before m_File, which is built from its bytes, and m_Platform before m_Memory, which
        // takes its address. The memory spans 0x10000 bytes, the whole 6502 address space, so the
        // driver's own addresses index it directly.
        LoadedDriver()
            : m_PRG(ReadDriverFile())
            , m_File(Utility::C64File::CreateFromPRGData(m_PRG.data(), static_cast<unsigned int>(m_PRG.size())))
            , m_Memory(0x10000, &m_Platform)
        {
            m_Info.Parse(*m_File);
            if (!m_Info.IsValid())
                throw std::runtime_error("driver file invalid");
            // The write into the memory image is bracketed by Lock and Unlock, as is the push in
            // the unpacking benchmark.
            m_Memory.Lock();
            m_Memory.SetData(m_File->GetTopAddress(), m_File->GetData(), static_cast<unsigned int>(m_File->GetDataSize()));
            m_Memory.Unlock();
        }

        std::vector<unsigned char> m_PRG;
        std::shared_ptr<Utility::C64File> m_File;
        TestSupport::TestPlatform m_Platform;
        Emulation::CPUMemory m_Memory;
        Editor::DriverInfo m_Info;
        Editor::DriverState m_State;
    };

    // The sequence works on the driver's memory through a pointer, so the LoadedDriver has to
    // outlive the sequence returned.
    std::shared_ptr<Editor::DataSourceSequence> MakeBusySequence(LoadedDriver& inDriver)
    {
        const Editor::DriverInfo::MusicData& music = inDriver.m_Info.GetMusicData();
        auto sequence = std::make_shared<Editor::DataSourceSequence>(&inDriver.m_Memory, inDriver.m_Info, inDriver.m_State, 0, music.m_Sequence00Address, music.m_SequenceSize);
        // 64 rows of notes, instruments, commands and held rows, as a busy tracker pattern has.
        for (int row = 0; row < 64; ++row)
        {
            Editor::DataSourceSequence::Event& event = (*sequence)[row];
            event = { 0x80, 0x80, 0x7E };
            // Every fourth row replaces the filler event through the reference. Row 4 becomes A4
            // 80 24 and row 8 becomes A1 C3 28 in hex, so the second byte changes on every eighth
            // row only and the values differ between neighbouring events.
            if (row % 4 == 0)
                event = { static_cast<unsigned char>(0xA0 + row % 7), static_cast<unsigned char>(row % 8 == 0 ? 0xC3 : 0x80), static_cast<unsigned char>(0x20 + row % 24) };
        }
        sequence->SetLength(64);
        return sequence;
    }
}

static void BM_ParseDriverDescription(benchmark::State& ioState)
{
    const std::vector<unsigned char> prg = ReadDriverFile();
    auto file = Utility::C64File::CreateFromPRGData(prg.data(), static_cast<unsigned int>(prg.size()));
    for (auto _ : ioState)
    {
        // A new DriverInfo for each pass keeps one parse from reusing the results of the last;
        // reading the file stays outside the timing.
        Editor::DriverInfo info;
        info.Parse(*file);
        benchmark::DoNotOptimize(info.IsValid());
    }
}
BENCHMARK(BM_ParseDriverDescription);

static void BM_PackSequence(benchmark::State& ioState)
{
    LoadedDriver driver;
    auto sequence = MakeBusySequence(driver);
    for (auto _ : ioState)
        benchmark::DoNotOptimize(sequence->Pack().m_DataLength);
}
BENCHMARK(BM_PackSequence);

static void BM_PullAndUnpackSequence(benchmark::State& ioState)
{
    LoadedDriver driver;
    auto sequence = MakeBusySequence(driver);
    // The packed form has to reach the driver's memory before the loop can pull it back: pack,
    // hand the result to the buffer, then push the buffer to memory under the lock. Only the pull
    // is timed.
    sequence->SendPackedDataToBuffer(sequence->Pack());
    driver.m_Memory.Lock();
    sequence->PushDataToSource();
    driver.m_Memory.Unlock();
    for (auto _ : ioState)
    {
        sequence->PullDataFromSource();
        benchmark::DoNotOptimize(sequence->GetLength());
    }
}
BENCHMARK(BM_PullAndUnpackSequence);

static void BM_PackOrderList(benchmark::State& ioState)
{
    LoadedDriver driver;
    const Editor::DriverInfo::MusicData& music = driver.m_Info.GetMusicData();
    Editor::DataSourceOrderList orderList(&driver.m_Memory, music.m_OrderListTrack1Address, music.m_OrderListSize);
    // The first byte holds for eight entries and then steps, returning to 0xA0 at entry 40, which
    // gives packing both runs and changes. The second byte is simply the index, as 119 stays below
    // 0x7F.
    for (int i = 0; i < 120; ++i)
        orderList[i] = { static_cast<unsigned char>(0xA0 + (i / 8) % 5), static_cast<unsigned char>(i % 0x7F) };
    // Entry 120 directly follows the filled entries 0 to 119, and its 0xFF lies outside the 0xA0
    // to 0xA4 used by them.
    orderList[120] = { 0xFF, 16 };
    for (auto _ : ioState)
        benchmark::DoNotOptimize(orderList.Pack().m_DataLength);
}
BENCHMARK(BM_PackOrderList);
