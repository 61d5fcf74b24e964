/*
 * Supplies the network-less defaults. The base IHttpClient::Start never fetches anything and
 * returns a job that has already finished, whose error says why. IsWebAddress picks between the
 * two messages by scheme, and TFinishedJob holds a fixed result, so its Done, Wait and Cancel need
 * do nothing.
 */
#include "core/http_client.hpp"

#include "core/sjis.hpp"

namespace mivo {

namespace {

class TFinishedJob : public IHttpJob {
  public:
    explicit TFinishedJob(HttpResult result) : result_(std::move(result)) {}
    bool Done() const override { return true; }
    void Wait() override {}
    void Cancel() override {}
    const HttpResult& Result() const override { return result_; }

  private:
    HttpResult result_;
};

}  // namespace

bool IsWebAddress(const std::string& url) {
    const std::string lower = sjis::LowerCase(url.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::unique_ptr<IHttpJob> FinishedHttpJob(HttpResult result) {
    return std::make_unique<TFinishedJob>(std::move(result));
}

std::unique_ptr<IHttpJob> IHttpClient::Start(const HttpRequest& request) {
    HttpResult r;
    r.error = IsWebAddress(request.url) ? "this player was built without a network client"
                                        : "only http:// and https:// addresses are fetched";
    return FinishedHttpJob(std::move(r));
}

}  // namespace mivo
