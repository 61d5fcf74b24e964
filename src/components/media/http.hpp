#pragma once
// The HTTP request: fetches one address in a worker thread and offers the
// body as text (EUC-JP converted to Shift-JIS, lines joined by 0x01). Its end,
// successful or not, raises its end event. Invisible; it lives in the world,
// not on a base, and only its common record is saved.
#include <memory>
#include <string>

#include "components/world/mivo_component.hpp"
#include "core/http_client.hpp"

namespace mivo {

class TMivoHttp : public TMivoComponent {
  public:
    explicit TMivoHttp(TMivoBaseList* owner) : TMivoComponent(owner) {}
    ~TMivoHttp() override;

    int32_t GetCompoType() const override { return LT_HTTP; }

    // Writing starts a request (ignored while one runs): the address, or
    // "!name" for the body of the HTTP request of that name; reading gives
    // the address of the last request.
    std::string GetSource() const override { return Url; }
    void SetSource(const std::string& v) override;
    // The body as text; "" while a request runs.
    std::string GetText() const override;
    std::string GetOnPlayEnd() const override { return OnPlayEnd; }
    void SetOnPlayEnd(const std::string& v) override { OnPlayEnd = v; }

    bool Update() override;
    bool Animating() const override;
    void Destroying() override;
    bool Running() const { return job_ != nullptr; }

    // Body as given by the request ("GetStream").
    std::string Url, Body, OnPlayEnd;

  private:
    std::unique_ptr<IHttpJob> job_;
};

// The text of an HTTP body: EUC-JP as Shift-JIS, its lines (CR LF, CR or LF)
// joined by the byte 0x01.
std::string HttpBodyText(const std::string& body);

}  // namespace mivo
