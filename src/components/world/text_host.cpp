/*
 * Adapts the world host to the text engine's host interface. Fonts, expression evaluation and the
 * default wait are forwarded unchanged, and named pictures from the image cache are wrapped as
 * word pictures whose frames, masks and delays come from an image list.
 */
#include "components/world/text_host.hpp"

#include "components/pictures/image_list.hpp"
#include "components/world/world_host.hpp"

namespace mivo {

namespace {

// A picture of the image cache, held for as long as the text shows it.
class TCachedWordPicture : public TWordPicture {
  public:
    // The named picture's frames are loaded from the cache into list_, and this object is passed
    // to Load.
    TCachedWordPicture(TVuskCollection& cache, const std::string& name) {
        list_.Load(cache, this, name, false);
    }
    int FrameCount() const override { return list_.Count(); }
    TCustomDIBX* Frame(int i) override { return list_.At(i).Picture(); }
    TCustomDIBX* Mask(int i) override { return list_.At(i).Mask(); }
    int32_t Delay(int i) const override { return list_.At(i).Delay(); }

  private:
    mutable TMivoImageList list_;
};

}  // namespace

TFontPixelManager* TWorldWordHost::Fonts() {
    return host_.FontManager();
}

std::optional<std::string> TWorldWordHost::Evaluate(script::TMivoParser& expression) {
    return host_.EvaluateText(expression);
}

std::unique_ptr<TWordPicture> TWorldWordHost::LoadPicture(const std::string& name) {
    TVuskCollection* cache = host_.Images();
    // Returns null instead of an empty picture when there is no image cache or the game lacks the
    // file.
    if (!cache || !host_.GameFileExists(name)) return nullptr;
    return std::make_unique<TCachedWordPicture>(*cache, name);
}

int32_t TWorldWordHost::DefaultWait() const {
    return host_.DefaultTextWait();
}

}  // namespace mivo
