#pragma once
// The world's services as the text engine asks for them: fonts, the values
// of variables, pictures from the image cache, the default wait.
#include "text/word_host.hpp"

namespace mivo {

class TWorldHost;

class TWorldWordHost : public TWordHost {
  public:
    explicit TWorldWordHost(TWorldHost& host) : host_(host) {}
    TFontPixelManager* Fonts() override;
    std::optional<std::string> Evaluate(script::TMivoParser& expression) override;
    std::unique_ptr<TWordPicture> LoadPicture(const std::string& name) override;
    int32_t DefaultWait() const override;

  private:
    TWorldHost& host_;
};

}  // namespace mivo
