/*
 * Fetches each HTTP request on its own thread through libcurl's easy interface. Start checks the
 * address and creates a TCurlJob, whose constructor launches Run at once. Run configures the
 * transfer and performs it blocking, then turns the outcome into result_.error. Finally it sets
 * done_ under the mutex and wakes any waiters. Cancel only raises an atomic flag that the data and
 * progress callbacks read, which makes curl abort. The destructor cancels and joins, and result_
 * is to be read only after Done or Wait.
 */
#include "platform/curl_http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace mivo {

namespace {

std::string Seconds(int32_t ms) {
    char text[32];
    // For example, 2500 ms gives "2.5 s".
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

void GlobalInit() {
    static std::once_flag once;
    // curl_global_init must run once before any easy handle is made; call_once lets whichever job
    // comes first do it, even when several threads arrive together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class TCurlJob : public IHttpJob {
  public:
    explicit TCurlJob(HttpRequest request) : request_(std::move(request)) {
        // The thread is started in the constructor body, after every member is built, because Run
        // reads them at once.
        thread_ = std::thread([this] { Run(); });
    }
    ~TCurlJob() override {
        // Cancelling first makes a running transfer abort at its next callback instead of running
        // to its timeout before join returns.
        Cancel();
        thread_.join();
    }

    bool Done() const override {
        std::lock_guard g(lock_);
        return done_;
    }
    void Wait() override {
        std::unique_lock lock(lock_);
        ended_.wait(lock, [&] { return done_; });
    }
    void Cancel() override { cancel_ = true; }
    const HttpResult& Result() const override { return result_; }

  private:
    static size_t OnData(char* data, size_t size, size_t count, void* self) {
        auto* job = static_cast<TCurlJob*>(self);
        const size_t n = size * count;
        // Returning fewer bytes than were given makes curl end the transfer with a write error.
        if (job->cancel_) return 0;
        std::string& body = job->result_.body;
        // Room left under max_body, floored at 0. For example, max_body 100 with 90 bytes held
        // gives 10, so a 25-byte chunk keeps 10 bytes and aborts the transfer.
        const auto room = static_cast<size_t>(
            std::max<int64_t>(job->request_.max_body - int64_t(body.size()), 0));
        body.append(data, std::min(n, room));
        if (n > room) {
            job->too_long_ = true;
            return 0;
        }
        return n;
    }
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // A nonzero return aborts the transfer. This is how Cancel reaches a transfer that is
        // waiting on the network while no data arrives.
        return static_cast<TCurlJob*>(self)->cancel_ ? 1 : 0;
    }

    void Run() {
        if (!IsWebAddress(request_.url)) {
            result_.error = "only http:// and https:// addresses are fetched";
        } else if (CURL* curl = (GlobalInit(), curl_easy_init())) {
            char why[CURL_ERROR_SIZE] = {};
            curl_easy_setopt(curl, CURLOPT_URL, request_.url.c_str());
            // Restricts both the first request and every redirect target to http and https.
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request_.max_redirects));
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeout_ms));
            // Stops curl from using signals for its timeouts, as a program with worker threads
            // requires.
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
            // The progress callback is called only when this is 0, and Cancel depends on it.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
            curl_easy_setopt(curl, CURLOPT_USERAGENT, "MivoPlayer");
            const CURLcode rc = curl_easy_perform(curl);
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            // Order matters: an abort by OnData or OnProgress also gives an error code in rc, so
            // the flags are checked before rc.
            if (too_long_)
                result_.error = "the answer is longer than " + std::to_string(request_.max_body) +
                                " bytes; the rest was not read";
            else if (cancel_)
                result_.error = "cancelled";
            else if (rc == CURLE_OPERATION_TIMEDOUT)
                result_.error = "no complete answer within " + Seconds(request_.timeout_ms);
            else if (rc != CURLE_OK)
                result_.error = why[0] ? why : curl_easy_strerror(rc);
            else if (status >= 400)
                result_.error = "the server answered " + std::to_string(status);
            curl_easy_cleanup(curl);
        } else {
            result_.error = "the network client cannot start";
        }
        // done_ is set under the lock, so Wait cannot miss the notify between its check and its
        // sleep.
        std::lock_guard g(lock_);
        done_ = true;
        ended_.notify_all();
    }

    HttpRequest request_;
    HttpResult result_;  // written by the thread until done_
    std::atomic<bool> cancel_{false};
    bool too_long_ = false;
    mutable std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<IHttpJob> TCurlHttpClient::Start(const HttpRequest& request) {
    // Addresses that are not web addresses are handed to the base client's Start instead of
    // starting a curl thread.
    if (!IsWebAddress(request.url)) return IHttpClient::Start(request);
    return std::make_unique<TCurlJob>(request);
}

}  // namespace mivo
