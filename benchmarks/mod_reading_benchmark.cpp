// Decoding speed of a large MOD module: 256 patterns of cells with periods all over the range.
#include <benchmark/benchmark.h>

#include <vector>

#include "converter/mod_module.h"

namespace
{
    // Builds the bytes by hand. In the MOD format the reader takes the pattern count from the
    // highest entry of the order table, which starts at offset 952, so a single 255 there
    // announces 256 patterns.
    std::vector<unsigned char> MakeFullModule()
    {
        std::vector<unsigned char> bytes(Converter::ModModule::HeaderSize + 256 * Converter::ModModule::PatternSize);
        bytes[950] = 128;
        bytes[952] = 255;
        bytes[1080] = 'M';
        bytes[1081] = '.';
        bytes[1082] = 'K';
        bytes[1083] = '.';
        unsigned int seed = 1;
        for (std::size_t index = Converter::ModModule::HeaderSize; index < bytes.size(); ++index)
        {
            // The fixed seed gives the same cells on every run, and the higher bits are taken
            // because the low ones of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            bytes[index] = static_cast<unsigned char>(seed >> 16);
        }
        return bytes;
    }

    void DecodeLargeModule(benchmark::State& inState)
    {
        const std::vector<unsigned char> bytes = MakeFullModule();
        for (auto _ : inState)
        {
            Converter::ModModule module(bytes.data(), bytes.size());
            benchmark::DoNotOptimize(module.GetCell(255, 63, 3));
        }
        inState.SetBytesProcessed(static_cast<int64_t>(inState.iterations()) * static_cast<int64_t>(bytes.size()));
    }
}

BENCHMARK(DecodeLargeModule);
