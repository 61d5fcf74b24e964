/*
 * Implements the items the Windows Media and Ogg managers hand out. Channel items forward to a
 * TMixerChannel and latch the end, so it is reported once. Wave items forward to a buffer of the
 * shared TWavOut, converting milliseconds to byte offsets from the stream's format. Managers open
 * each source through DecoderOr, which replaces a decoding error with an empty in-memory stream,
 * so every Add yields an item. TOggManager chooses the kind of item from use_channels_.
 */
#include "media/ogg_items.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"
#include "media/media_system.hpp"

namespace mivo {

// ---- mixer-channel items ----------------------------------------------------------------------

TChannelItem::TChannelItem(TMediaManager& manager, std::unique_ptr<IPcmDecoder> decoder, bool seek_rearms_end)
    : manager_(manager), channel_(manager.System().Mixer(), std::move(decoder)), seek_rearms_end_(seek_rearms_end) {}

void TChannelItem::SetPosition(int32_t ms) {
    channel_.SetPosition(std::max(ms, 0));
    // Only TWmpItem passes true, so for Ogg items the latch stays set after the first end.
    if (seek_rearms_end_) end_latch_ = false;
}

bool TChannelItem::IsEnd() {
    // True only on the first call after the channel ends; later calls read false while the latch
    // holds.
    if (end_latch_ || !channel_.IsEnd()) return false;
    end_latch_ = true;
    return true;
}

void TChannelItem::Play() {
    // When PlayWhileOff returns true, the channel is left unstarted.
    if (manager_.PlayWhileOff(*this)) return;
    channel_.Play();
}

// ---- own wave output --------------------------------------------------------------------------

TOggWaveItem::TOggWaveItem(TMediaManager& manager, TWavOut& out, std::unique_ptr<IPcmDecoder> stream)
    : manager_(manager), out_(out), stream_(std::move(stream)) {
    // The buffer reads from stream_; the destructor removes the buffer while stream_ is still
    // alive.
    buffer_ = out_.AddBuffer(stream_->Format(), stream_.get());
}

TOggWaveItem::~TOggWaveItem() { out_.RemoveBuffer(buffer_); }

double TOggWaveItem::BytesPerSecond() const {
    const TWaveFormat& f = stream_->Format();
    // 16-bit stereo at 44100 Hz gives 176400 bytes a second.
    return static_cast<double>(f.bits_per_sample) * f.channels * f.samples_per_sec / 8;
}

// Linear: -2500 gives 2500 * 256 / 5000 = 128.
int32_t TOggWaveItem::BufferVolume(int32_t v) { return (std::clamp(v, -5000, 0) + 5000) * 256 / 5000; }

int32_t TOggWaveItem::GetRepeatPos() {
    const double b = BytesPerSecond();
    // Loop start is in bytes: 88200 bytes at 176400 a second is 500 ms.
    return b > 0 ? static_cast<int32_t>(std::nearbyint(buffer_->LoopStart() / b * 1000)) : 0;
}

void TOggWaveItem::SetRepeatPos(int32_t ms) {
    // Milliseconds to bytes, rounded to the nearest byte.
    buffer_->SetLoopStart(static_cast<int32_t>(std::nearbyint(ms * BytesPerSecond() / 1000)));
}

void TOggWaveItem::SetVolume(int32_t v) {
    // The item keeps its own volume, since the buffer only holds the 0 … 256 value.
    volume_ = v;
    buffer_->SetVolume(BufferVolume(v));
}

int32_t TOggWaveItem::GetPosition() {
    const double b = BytesPerSecond();
    return b > 0 ? static_cast<int32_t>(std::nearbyint(buffer_->GetPosition() / b * 1000)) : 0;
}

void TOggWaveItem::SetPosition(int32_t ms) {
    buffer_->SetReadPosition(static_cast<int32_t>(std::nearbyint(ms * BytesPerSecond() / 1000)));
}

bool TOggWaveItem::IsEnd() {
    // A source that could not be decoded is empty: it ends as soon as it
    // is played, as it does on a mixer channel.
    if (stream_->Size() == 0) return buffer_->Started();
    const bool finished = buffer_->IsFinished();
    // A repeating buffer that finished is restarted here and reported as not ended.
    if (finished && buffer_->Repeat()) {
        buffer_->Play();
        return false;
    }
    return finished;
}

bool TOggWaveItem::IsPlaying() { return buffer_->Started() && !buffer_->Paused() && !buffer_->IsFinished(); }

void TOggWaveItem::Play() {
    if (manager_.PlayWhileOff(*this)) return;
    buffer_->Play();
    // Cleared only after Play goes through, so a request taken over by PlayWhileOff keeps the
    // paused state.
    paused_ = false;
}

void TOggWaveItem::Pause() {
    buffer_->Pause();
    paused_ = true;
}

// ---- managers ---------------------------------------------------------------------------------

namespace {

// A decoder for a source, or the empty stream of one that cannot be decoded
// (reported once): such an item has length 0 and ends when played.
template <class Open>
std::unique_ptr<IPcmDecoder> DecoderOr(TMediaSystem& sys, const std::string& name, Open open) {
    try {
        // An Error thrown while opening or decoding is reported with the source name.
        return open(sys.OpenSource(name));
    } catch (const Error& e) {
        sys.Report(name, e.what());
    }
    // An empty 16-bit stereo 44100 Hz stream, so the item has length 0.
    return std::make_unique<TPcmMemory>(TWaveFormat::Pcm(2, 44100, 16), std::string());
}

}  // namespace

TDMediaItem* TWmpManager::Add(const std::string& name) {
    auto dec = DecoderOr(sys_, name, [&](std::unique_ptr<TStream> s) { return sys_.Backend().OpenWmp(std::move(s), name); });
    return Append(std::make_unique<TWmpItem>(*this, std::move(dec)));
}

TOggManager::TOggManager(TMediaSystem& system, bool use_channels, int32_t delay_ms)
    : TMediaManager(system),
      use_channels_(use_channels),
      wavout_(std::make_unique<TWavOut>(&system.Mixer(), system.Clock(), system.Driver(), delay_ms)) {}

TOggManager::~TOggManager() {
    // The items give their buffers back before the wave output goes.
    Clear();
}

TDMediaItem* TOggManager::Add(const std::string& name) {
    // Passed to the backend as a flag alongside the stream.
    const bool is_ogg = LowerExtension(name) == ".ogg";
    auto dec = DecoderOr(sys_, name, [&](std::unique_ptr<TStream> s) {
        return sys_.Backend().OpenOgg(std::move(s), is_ogg, name);
    });
    if (use_channels_) return Append(std::make_unique<TOggItem>(*this, std::move(dec)));
    // The wave output is opened only when a wave item is made, never for channel items.
    wavout_->Open();
    return Append(std::make_unique<TOggWaveItem>(*this, *wavout_, std::move(dec)));
}

}  // namespace mivo
