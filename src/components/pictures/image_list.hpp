#pragma once
// The frames of one picture file as a component shows them: the cache's
// frames, each with the component's brightness applied to a copy of its
// picture when the brightness is not 0.
#include <memory>
#include <string>
#include <vector>

#include "components/pictures/vusk_collection.hpp"

namespace mivo {

class TMivoImageData {
public:
    explicit TMivoImageData(TVuskItemFrame& frame) : frame_(frame) {}
    // The picture to show: the cache's, or the brightened or darkened copy.
    TCustomDIBX* Picture() const { return derived_ ? derived_.get() : frame_.Picture.get(); }
    TCustomDIBX* Mask() const { return frame_.Mask.get(); }
    int32_t Delay() const { return frame_.Delay; }
    int32_t KeyColour() const { return frame_.KeyColour; }
    // Brightens (b > 0) or darkens (b < 0) a copy of the picture, saturating;
    // a key colour changes the same way so that transparent pixels stay so.
    void SetBrightness(int32_t b);
    int32_t Brightness() const { return brightness_; }

private:
    TVuskItemFrame& frame_;
    int32_t brightness_ = 0;
    std::unique_ptr<TDIBX> derived_;
};

class TMivoImageList {
public:
    TMivoImageList() = default;
    ~TMivoImageList() { Clear(); }
    TMivoImageList(const TMivoImageList&) = delete;
    TMivoImageList& operator=(const TMivoImageList&) = delete;

    // Takes the frames of a file from the cache for `user`.
    void Load(TVuskCollection& cache, const void* user, const std::string& file, bool want_mask);
    // Gives the frames back to the cache.
    void Clear();
    // Around a display-mode change or a new cache mode the cache decodes its
    // items again: the frames here are dropped first and made again after.
    void DropFrames() { frames_.clear(); }
    void Rebuild();
    int Count() const { return static_cast<int>(frames_.size()); }
    bool Empty() const { return frames_.empty(); }
    TMivoImageData& At(int i) { return *frames_[static_cast<size_t>(i)]; }
    const std::string& FileName() const { return file_; }

private:
    TVuskCollection* cache_ = nullptr;
    const void* user_ = nullptr;
    TVuskItem* item_ = nullptr;
    std::string file_;
    std::vector<std::unique_ptr<TMivoImageData>> frames_;
};

}  // namespace mivo
