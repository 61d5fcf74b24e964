/*
 * Runs a picture's frames for the framed kinds. ShowFrame lends the chosen frame's picture and
 * mask from FrameList and adds that frame's delay to FrameCountdown. Update counts the countdown
 * down by the host's frame time, then steps to the next frame, repeats, or ends the frames. While
 * a motion is attached, the motion owns the index and Update leaves the frames alone. Surface
 * changes drop and rebuild every list in AllLists.
 */
#include "components/pictures/custom_images.hpp"

#include "components/world/base_list.hpp"
#include "data/streams.hpp"

namespace mivo {

TMivoCustomImages::TMivoCustomImages(TMivoBaseList* owner) : TMivoCustomImage(owner) {}
TMivoCustomImages::~TMivoCustomImages() = default;

void TMivoCustomImages::SetIndex(int32_t i) {
    if (TMivoMotion* m = GetMotion())
        m->SetFrameIndex(i);
    else
        ShowFrame(i);
}

int32_t TMivoCustomImages::GetCount() const {
    if (TMivoMotion* m = GetMotion()) return m->FrameCount();
    return const_cast<TMivoCustomImages*>(this)->FrameList().Count();
}

void TMivoCustomImages::LoadFramesInto(TMivoImageList& list, const std::string& file) {
    list.Clear();
    TVuskCollection* cache = Owner ? Owner->Host().Images() : nullptr;
    if (cache && !file.empty()) list.Load(*cache, this, file, CaptureMask);
}

int32_t TMivoCustomImages::LastFrameWaitMs() {
    if (!LastFrameWait || LastFrameWait->Operations().empty() || !Owner) return 0;
    return Owner->Host().Evaluate(*LastFrameWait).value_or(0);
}

// When no frame was shown, the countdown starts from 0. Otherwise the remainder carries over: a
// frame that ran 6 ms late (countdown -6), followed by a 50 ms frame, waits 44 ms. The old area is
// invalidated before the picture changes.
void TMivoCustomImages::ShowFrame(int32_t i) {
    TMivoImageList& list = FrameList();
    if (Index < 0 || Index >= list.Count())
        FrameCountdown = 0;
    else
        Invalidate();
    Index = i;
    if (i < 0 || i >= list.Count()) {
        LendPicture(nullptr, nullptr);
        return;
    }
    // Leaving the last frame re-arms the end event.
    if (i < list.Count() - 1) end_reported_ = false;
    TMivoImageData& f = list.At(i);
    f.SetBrightness(Brightness);
    LendPicture(f.Picture(), f.Mask());
    FrameCountdown += f.Delay();
    // The last-frame wait only lengthens lists of more than one frame.
    if (i == list.Count() - 1 && list.Count() > 1) FrameCountdown += LastFrameWaitMs();
    if (!GetMotion()) ResizeFromPicture();
}

void TMivoCustomImages::RestartFrames() {
    Index = -1;
    end_reported_ = false;
    ShowFrame(FrameList().Empty() ? -1 : 0);
}

void TMivoCustomImages::SetBrightness(int32_t b) {
    if (b == Brightness) return;
    Brightness = b;
    TMivoImageList& list = FrameList();
    if (Index < 0 || Index >= list.Count()) return;
    TMivoImageData& f = list.At(Index);
    f.SetBrightness(b);
    LendPicture(f.Picture(), f.Mask());
    Invalidate();
}

void TMivoCustomImages::SetCaptureMask(bool v) {
    if (v == CaptureMask) return;
    CaptureMask = v;
    // Hit tests through the mask need frames that carry masks.
    for (TMivoImageList* list : AllLists()) {
        if (list->FileName().empty()) continue;
        // The name is copied because LoadFramesInto clears the list, its file name included,
        // before it reads the argument.
        std::string file = list->FileName();
        LoadFramesInto(*list, file);
    }
    // Index is cleared first, so ShowFrame restarts the countdown for the reloaded frame.
    int32_t keep = Index;
    Index = -1;
    ShowFrame(keep);
}

bool TMivoCustomImages::GetPlaying() const {
    if (Paused || GetAniPaused()) return false;
    if (TMivoMotion* m = GetMotion()) return !m->Finished();
    const int32_t n = GetCount();
    // Without a motion, the frames play while they repeat, or while the frame shown is not the
    // last or its countdown has not run out.
    return Repeats() || (Index >= 0 && Index < n && (Index < n - 1 || FrameCountdown >= 1));
}

bool TMivoCustomImages::Animating() const {
    if (TMivoCustomImage::Animating()) return true;
    return GetCount() > 1 && Index >= 0 && Visible && !IsInCabinet() && GetPlaying();
}

// This runs on every Update once the last frame has run out. end_reported_ keeps the event to one
// until ShowFrame leaves the last frame or RestartFrames clears the flag.
bool TMivoCustomImages::FramesEnded() {
    if (GetAutoScrap()) return true;
    if (!end_reported_) QueueEvent(PR_ONPLAYEND, GetOnPlayEnd());
    end_reported_ = true;
    return false;
}

bool TMivoCustomImages::Update() {
    if (TMivoCustomImage::Update()) return true;
    TMivoImageList& list = FrameList();
    if (GetMotion() || Index < 0 || Index >= list.Count() || !Visible || Paused || GetAniPaused())
        return false;
    // Without an owner, a 16 ms frame is assumed. A countdown already below 1 is not lowered
    // further.
    if (FrameCountdown > 0) FrameCountdown -= Owner ? Owner->Host().LastFrame() : 16;
    // With three or more frames: a countdown of 10 and a 16 ms frame leave -6, and the next
    // frame's delay is added to that. The loop stops at the last frame.
    while (FrameCountdown < 1) {
        if (Index < list.Count() - 1) {
            // Two frames or fewer never carry time over from one to the next.
            if (list.Count() <= 2) FrameCountdown = 0;
            ShowFrame(Index + 1);
            continue;
        }
        if (Repeats()) {
            FrameCountdown = 0;
            ShowFrame(0);
        } else if (FramesEnded()) {
            return true;
        }
        break;
    }
    return false;
}

void TMivoCustomImages::ReleaseSurfaces() {
    // The picture is unlent first, because it may be a frame's brightness copy, which DropFrames
    // frees.
    LendPicture(nullptr, nullptr);
    for (TMivoImageList* list : AllLists()) list->DropFrames();
    TMivoCustomImage::ReleaseSurfaces();
}

void TMivoCustomImages::RestoreSurfaces() {
    for (TMivoImageList* list : AllLists()) list->Rebuild();
    // Rebuilt frames start at brightness 0, so the frame is shown again to reapply it. The saved
    // countdown then replaces the one ShowFrame restarted.
    const int32_t keep = Index, countdown = FrameCountdown;
    Index = -1;
    ShowFrame(keep);
    FrameCountdown = countdown;
    TMivoCustomImage::RestoreSurfaces();
}

void TMivoCustomImages::Destroying() {
    // The picture is unlent before the lists give their frames back to the cache.
    LendPicture(nullptr, nullptr);
    for (TMivoImageList* list : AllLists()) list->Clear();
}

void TMivoCustomImages::SaveOwnFields(TStream& s) const {
    TMivoCustomImage::SaveOwnFields(s);
    WriteInt32(s, FrameCountdown);
    WriteInt32(s, Index);
    WriteInt32(s, Brightness);
    WriteBool(s, Paused);
    // An empty parser is written when none is set, so the stream always holds one. LoadOwnFields
    // always creates one, and an empty parser yields a wait of 0.
    if (LastFrameWait)
        LastFrameWait->SaveToStream(s);
    else
        script::TMivoParser().SaveToStream(s);
}

void TMivoCustomImages::LoadOwnFields(TStream& s, int32_t version) {
    TMivoCustomImage::LoadOwnFields(s, version);
    FrameCountdown = ReadInt32(s);
    Index = ReadInt32(s);
    Brightness = ReadInt32(s);
    Paused = ReadBool(s);
    LastFrameWait = std::make_unique<script::TMivoParser>();
    LastFrameWait->LoadFromStream(s);
}

}  // namespace mivo
