#pragma once
// Fetching a web address, as the HTTP request component needs it: one GET
// whose body is kept, run in a worker thread. The real client (libcurl) is
// in platform/; the one here fetches nothing and answers at once, for runs
// without a network.
//
// A transfer never throws across its thread: its end is a value (the body
// received, and what went wrong when something did).
#include <cstdint>
#include <memory>
#include <string>

namespace mivo {

struct HttpRequest {
    std::string url;
    // Bounds that keep a game's request from hanging or filling memory.
    int64_t max_body = int64_t(16) << 20;  // bytes kept; a longer body fails, keeping these
    int32_t timeout_ms = 30000;            // the whole transfer
    int32_t max_redirects = 5;
};

struct HttpResult {
    std::string body;   // what was received (all of it, on success)
    std::string error;  // empty on success: what went wrong, in English
};

// One transfer under way. Destroying it cancels the transfer and waits until
// its thread has ended.
class IHttpJob {
  public:
    virtual ~IHttpJob() = default;
    virtual bool Done() const = 0;
    // Returns once the transfer has ended.
    virtual void Wait() = 0;
    // Asks the transfer to stop soon; it then ends as failed.
    virtual void Cancel() = 0;
    // The end of the transfer; only once Done.
    virtual const HttpResult& Result() const = 0;
};

class IHttpClient {
  public:
    virtual ~IHttpClient() = default;
    // Starts a transfer. Only http and https addresses are fetched; any
    // other ends at once as failed.
    virtual std::unique_ptr<IHttpJob> Start(const HttpRequest& request);
};

// Whether an address is one the player fetches: http:// or https://,
// without regard to case.
bool IsWebAddress(const std::string& url);

// A job that has ended already, with its result.
std::unique_ptr<IHttpJob> FinishedHttpJob(HttpResult result);

}  // namespace mivo
