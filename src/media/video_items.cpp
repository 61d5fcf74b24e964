/*
 * Ties a movie's picture queue and its optional mixer channel to a single position clock. While
 * the sound is heard, each Clock call rebases the position to the sound's heard place, so the
 * pictures follow the audio; otherwise the position is base_ms_ plus the media time passed since
 * base_clock_ms_ while playing. Queries that can cross the end call Advance first, which sends a
 * repeating movie back to zero. The manager opens both decoders, reports a file that cannot be
 * opened once, and lets a movie whose sound fails play silent.
 */
#include "media/video_items.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "media/media_system.hpp"

namespace mivo {

// ---- the player's own movie kind --------------------------------------------------------------

TDsVideoItem::TDsVideoItem(TVideoManager& manager, std::unique_ptr<IVideoDecoder> pictures,
                           std::unique_ptr<IPcmDecoder> sound, bool draw_to_surface,
                           const std::string& name)
    : manager_(manager),
      name_(name),
      frames_(std::move(pictures), manager.System().Driver() != nullptr),
      draw_to_surface_(draw_to_surface) {
    length_ = frames_.LengthMs();
    if (sound) {
        sound_ = std::make_unique<TMixerChannel>(manager.System().Mixer(), std::move(sound));
        // The movie lasts as long as the longer of its pictures and its sound.
        length_ = std::max(length_, sound_->GetLength());
    }
    base_clock_ms_ = NowMs();
}

TDsVideoItem::~TDsVideoItem() = default;

int64_t TDsVideoItem::NowMs() const {
    return manager_.System().Clock().NowMs();
}

int32_t TDsVideoItem::Clock() {
    const int64_t now = NowMs();
    if (sound_ && playing_ && !paused_ && sound_->IsPlaying()) {
        // The sound leads while it is heard; the clock without it takes
        // over from there when it has run out.
        SetClock(sound_->HeardPosition(now));
        // The sound's place, clamped by SetClock, becomes the base that the clock without sound
        // continues from once the sound stops.
        return base_ms_;
    }
    int64_t at = base_ms_;
    // With base 2000 and 300 ms of media time since the base moment, the position is 2300, clamped
    // to the length.
    if (playing_ && !paused_) at += now - base_clock_ms_;
    return static_cast<int32_t>(std::clamp<int64_t>(at, 0, length_));
}

void TDsVideoItem::SetClock(int32_t ms) {
    base_ms_ = std::clamp(ms, 0, length_);
    // Later elapsed time counts from this moment, so changing the base never counts time twice.
    base_clock_ms_ = NowMs();
}

// A repeating movie at its end starts again.
void TDsVideoItem::Advance() {
    // Clock() here may rebase from the sound, so a looping movie restarts as soon as the position
    // reaches its length.
    if (repeat_ && playing_ && !paused_ && length_ > 0 && Clock() >= length_) SetPosition(0);
}

void TDsVideoItem::SetPan(int32_t pan) {
    // The same range PanGain accepts.
    pan_ = std::clamp(pan, -10000, 10000);
    if (sound_) sound_->SetPan(pan_);
}

void TDsVideoItem::SetVolume(int32_t v) {
    volume_ = v;
    if (sound_) sound_->SetVolume(v);
}

int32_t TDsVideoItem::GetPosition() {
    Advance();
    return Clock();
}

void TDsVideoItem::SetPosition(int32_t ms) {
    // Clock, pictures and sound all move to the same clamped place.
    const int32_t at = std::clamp(ms, 0, length_);
    SetClock(at);
    frames_.Seek(at);
    if (sound_) sound_->SetPosition(at);
}

bool TDsVideoItem::IsEnd() {
    Advance();
    return !repeat_ && Clock() >= length_;
}

bool TDsVideoItem::IsPlaying() {
    return playing_ && !paused_ && !IsEnd();
}

void TDsVideoItem::Play() {
    // The position is read before the flags change so time spent paused is not counted; SetClock
    // then starts the running clock from now.
    const int32_t at = Clock();
    playing_ = true;
    paused_ = false;
    SetClock(at);
    if (sound_) sound_->Play();
}

void TDsVideoItem::Pause() {
    // Freezes the clock at the place reached; Clock then returns base_ms_ until Play.
    const int32_t at = Clock();
    paused_ = true;
    SetClock(at);
    if (sound_) sound_->Pause();
}

bool TDsVideoItem::NeedPaint() {
    Advance();
    if (!told_) {
        // Pictures that end early: said once, the movie goes on to its end.
        if (std::string p = frames_.TakeProblem(); !p.empty()) {
            manager_.System().Report(name_, p, "movie");
            told_ = true;
        }
    }
    // Show reports whether the picture changed; in an exact run it may wait for the worker to
    // decode the next picture.
    return frames_.Show(Clock());
}

void TDsVideoItem::SetRect(const VideoRect& source, const VideoRect& destination) {
    source_ = source;
    destination_ = destination;
}

// ---- the manager ------------------------------------------------------------------------------

TVideoItem* TVideoManager::Add(const std::string& name, bool draw_to_surface) {
    const bool exact = sys_.Driver() != nullptr;
    std::unique_ptr<IVideoDecoder> pictures;
    try {
        // A file that cannot be opened yields null and is reported once by name.
        pictures = sys_.Backend().OpenVideo(sys_.OpenSource(name), name, exact);
    } catch (const std::exception& e) {
        ReportOnce(name, e.what());
        return nullptr;
    }
    std::unique_ptr<IPcmDecoder> sound;
    if (pictures->HasSound()) {
        try {
            // The sound is opened from its own source of the same file, and only when the pictures
            // say there is one.
            sound = sys_.Backend().OpenWmp(sys_.OpenSource(name), name);
        } catch (const std::exception& e) {
            // The pictures play without it.
            sys_.Report(name,
                        std::string("its sound cannot be played (") + e.what() +
                            "); the movie plays silent",
                        "movie");
        }
    }
    auto item = std::make_unique<TDsVideoItem>(*this, std::move(pictures), std::move(sound),
                                               draw_to_surface, name);
    // Append keeps the item; the caller gets a pointer that lives as long as the manager holds it.
    return static_cast<TVideoItem*>(Append(std::move(item)));
}

void TVideoManager::ReportOnce(const std::string& name, const std::string& problem) {
    // insert succeeds only for a name not yet told.
    if (told_.insert(name).second) sys_.Report(name, problem, "movie");
}

void TVideoManager::PaintDoneAll() {
    // The cast relies on every item of this manager being a TVideoItem.
    for (const auto& item : items_) static_cast<TVideoItem*>(item.get())->PaintDone();
}

}  // namespace mivo
