#pragma once
// Movies as media items: the video manager and its items. A movie item is a
// media item (play, pause, position, volume, pan, repeat, end) that adds
// what a picture needs: its size, whether it shows, where it shows on the
// screen, and its current picture.
//
// The pictures are decoded a few ahead in a thread of the item's own
// (video_frames.hpp); the sound is a channel of the player's mixer, and the
// pictures follow the sound as it is heard. A movie without sound, or past
// the end of its sound, runs on the media clock, which in a headless run is
// the game clock, so every run shows the same pictures on the same frames.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "media/media_manager.hpp"
#include "media/mixer.hpp"
#include "media/video_frames.hpp"

namespace mivo {

// Four int32 (left, top, right, bottom), right and bottom exclusive.
struct VideoRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const VideoRect&) const = default;
};

class TVideoItem : public TDMediaItem {
  public:
    virtual int32_t GetSourceHeight() = 0;
    virtual int32_t GetSourceWidth() = 0;
    virtual bool GetVisible() = 0;
    virtual void SetVisible(bool on) = 0;
    // A new picture is ready to be drawn: the one due now differs from the
    // one drawn last.
    virtual bool NeedPaint() = 0;
    // The visible part of the movie in movie pixels, and where on the
    // screen that part lies.
    virtual void SetRect(const VideoRect& source, const VideoRect& destination) = 0;
    // The current picture; null before the first.
    virtual const TVideoFrame* GetFrame() = 0;
    virtual void PaintDone() {}

    VideoRect Source() const { return source_; }
    VideoRect Destination() const { return destination_; }

  protected:
    VideoRect source_, destination_;
};

class TVideoManager;

// The player's own movie kind: FFmpeg pictures and sound.
class TDsVideoItem : public TVideoItem {
  public:
    // sound may be null (a silent movie, or a sound that cannot be decoded).
    TDsVideoItem(TVideoManager& manager, std::unique_ptr<IVideoDecoder> pictures,
                 std::unique_ptr<IPcmDecoder> sound, bool draw_to_surface, const std::string& name);
    ~TDsVideoItem() override;

    bool GetRepeat() override { return repeat_; }
    void SetRepeat(bool on) override { repeat_ = on; }
    int32_t GetPan() override { return pan_; }
    void SetPan(int32_t pan) override;
    int32_t GetVolume() override { return volume_; }
    void SetVolume(int32_t v) override;
    int32_t GetPosition() override;
    // Any value is taken; the place moved to lies within the movie.
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override { return length_; }
    // A lasting state: at the end, not repeating, until moved or played again.
    bool IsEnd() override;
    bool IsPlaying() override;
    bool IsPaused() override { return paused_; }
    void Play() override;
    void Pause() override;

    int32_t GetSourceHeight() override { return frames_.Height(); }
    int32_t GetSourceWidth() override { return frames_.Width(); }
    bool GetVisible() override { return visible_; }
    void SetVisible(bool on) override { visible_ = on; }
    bool NeedPaint() override;
    void SetRect(const VideoRect& source, const VideoRect& destination) override;
    const TVideoFrame* GetFrame() override { return frames_.Current(); }

    bool DrawsToSurface() const { return draw_to_surface_; }

  private:
    int64_t NowMs() const;
    // Where the movie stands (ms), following the sound while it is heard.
    int32_t Clock();
    void SetClock(int32_t ms);
    void Advance();

    TVideoManager& manager_;
    std::string name_;
    TVideoFrames frames_;
    std::unique_ptr<TMixerChannel> sound_;
    bool draw_to_surface_;
    int32_t length_ = 0;
    bool repeat_ = false, visible_ = false, playing_ = false, paused_ = false;
    int32_t volume_ = 0, pan_ = 0;
    // The clock without sound: the place at a moment of the media clock.
    int32_t base_ms_ = 0;
    int64_t base_clock_ms_ = 0;
    bool told_ = false;
};

class TVideoManager : public TMediaManager {
  public:
    using TMediaManager::TMediaManager;
    // A movie shown by the screen (draw_to_surface false: over the finished
    // picture, placed by SetRect) or copied into its component's surface.
    TDMediaItem* Add(const std::string& name) override { return Add(name, true); }
    // Null when the movie cannot be decoded, said in one line the first
    // time (a game asks again for its length, or plays it again).
    TVideoItem* Add(const std::string& name, bool draw_to_surface);
    // The display changes around these; nothing to do here.
    void Suspend() {}
    void Resume() {}
    void PaintDoneAll();

  private:
    void ReportOnce(const std::string& name, const std::string& problem);

    std::set<std::string> told_;  // files said to be unplayable
};

}  // namespace mivo
