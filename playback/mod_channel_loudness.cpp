/*
 * Plays a module through libopenmpt with one channel unmuted, reduces each tick to one loudness
 * value and sets the result against the SID voice that plays that channel. In
 * MeasureConversionLoudness the length of the source envelope bounds the run of the voice, and
 * CompareLoudness judges the pair. A new module object is built for each channel, so mutes and
 * play position do not carry over.
 */
#include "playback/mod_channel_loudness.h"

#include "playback/sidplayfp_player.h"

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>

namespace Playback
{
    namespace
    {
        constexpr int SampleRate = 48000;
        constexpr double DefaultBpm = 125.0;

        // One tick lasts 2.5 / BPM seconds.
        std::size_t TickSamples(double inBpm)
        {
            // At 125 BPM this is 48000 * 2.5 / 125 = 960 samples; a fraction is cut off. A tempo
            // of zero or less falls back to the default, which avoids dividing by zero.
            return static_cast<std::size_t>(SampleRate * 2.5 / (inBpm > 0.0 ? inBpm : DefaultBpm));
        }
    }

    std::optional<std::vector<double>> PlayModChannelLoudness(const std::vector<unsigned char>& inModule, int inChannel, std::size_t inTickLimit)
    {
        std::ostringstream log;
        std::unique_ptr<openmpt::module_ext> module;
        try
        {
            module = std::make_unique<openmpt::module_ext>(inModule, log);
        }
        catch (const std::exception&)
        {
            return std::nullopt;
        }
        // The interface belongs to the module object, so it is not freed here and must not be used
        // after the module is gone.
        auto* interactive = static_cast<openmpt::ext::interactive*>(module->get_interface(openmpt::ext::interactive_id));
        if (interactive == nullptr)
            return std::nullopt;
        for (int channel = 0; channel < module->get_num_channels(); ++channel)
            interactive->set_channel_mute_status(channel, channel != inChannel);
        // Without repeats the read eventually returns 0 at the song's end, which ends the loop
        // below before the tick limit.
        module->set_repeat_count(0);

        std::vector<double> loudness;
        std::vector<std::int16_t> samples;
        while (loudness.size() < inTickLimit)
        {
            // The tempo is asked for again before each tick because the song can change it while
            // playing.
            samples.resize(TickSamples(module->get_current_tempo()));
            const std::size_t read = module->read(SampleRate, samples.size(), samples.data());
            if (read == 0)
                break;
            double sum = 0.0;
            double squares = 0.0;
            for (std::size_t index = 0; index < read; ++index)
            {
                const double value = samples[index] / 32768.0;
                sum += value;
                squares += value * value;
            }
            // Subtracting the squared mean removes a constant offset, so a steady non-zero signal
            // measures as silent. Rounding can push the difference slightly below zero, hence the
            // clamp before the root.
            const double mean = sum / static_cast<double>(read);
            loudness.push_back(std::sqrt(std::max(0.0, squares / static_cast<double>(read) - mean * mean)));
        }
        return loudness;
    }

    std::optional<std::vector<ChannelLoudness>> MeasureConversionLoudness(const std::vector<unsigned char>& inModule, const SongImage& inSong,
                                                                          const DriverEntryPoints& inEntryPoints, int inLeftOutChannel,
                                                                          std::size_t inFrameLimit)
    {
        std::vector<ChannelLoudness> channels;
        int voice = 0;
        for (int channel = 0; channel < 4; ++channel)
        {
            // The voice number advances for kept channels only: leaving out channel 2 puts
            // channels 0, 2 and 3 on voices 0, 1 and 2.
            if (channel + 1 == inLeftOutChannel)
                continue;
            const std::optional<std::vector<double>> source = PlayModChannelLoudness(inModule, channel, inFrameLimit);
            if (!source)
                return std::nullopt;
            const PlaybackRun ours = PlayVoiceInSidplayfp(inSong, inEntryPoints, source->size(), voice);
            if (!ours.Completed())
                return std::nullopt;
            channels.push_back({ channel, voice, CompareLoudness(*source, ours.m_Loudness) });
            ++voice;
        }
        return channels;
    }
}
