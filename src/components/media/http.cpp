/*
 * Runs one HTTP request as a component. SetSource starts a job on the host's HTTP client, or on a
 * default-constructed client when there is no owner or host client; Update later takes the job's
 * result, keeps the body, traces any error and queues the end event; GetText converts the kept
 * body. The job pointer alone says whether a request runs, and it is read by SetSource's guard,
 * Running and Animating.
 */
#include "components/media/http.hpp"

#include "components/world/base_list.hpp"
#include "core/http_client.hpp"
#include "core/sjis.hpp"
#include "core/text_lines.hpp"

namespace mivo {

std::string HttpBodyText(const std::string& body) {
    std::string text;
    for (const std::string& line : SplitLines(sjis::EucJpToSjis(body))) {
        text += line;
        text.push_back('\x01');
    }
    // Drops the separator after the last line: "a\r\nb" gives "a", 0x01, "b".
    if (!text.empty()) text.pop_back();
    return text;
}

TMivoHttp::~TMivoHttp() {
    Destroying();
}

void TMivoHttp::Destroying() {
    // The transfer stops soon and its thread is waited for.
    if (job_) job_->Cancel();
    job_.reset();
}

void TMivoHttp::SetSource(const std::string& v) {
    if (job_) return;
    Body.clear();
    std::string url = v;
    if (!v.empty() && v[0] == '!') {
        // The address is the body of another request.
        url.clear();
        if (Owner)
            if (auto* other = dynamic_cast<TMivoHttp*>(Owner->FindObject(v.substr(1))))
                url = other->Body;
    }
    Url = url;
    HttpRequest request;
    request.url = url;
    IHttpClient none;
    IHttpClient* client = Owner ? Owner->Host().HttpClient() : nullptr;
    job_ = (client ? client : &none)->Start(request);
}

std::string TMivoHttp::GetText() const {
    return Body.empty() ? std::string() : HttpBodyText(Body);
}

bool TMivoHttp::Update() {
    if (!job_) return false;
    if (!job_->Done()) {
        // Without exact runs, a pending request is polled again on later updates; with them,
        // Update blocks until the request ends.
        if (Owner && !Owner->Host().ExactRuns()) return false;
        job_->Wait();
    }
    const HttpResult& r = job_->Result();
    Body = r.body;
    if (!r.error.empty() && Owner)
        Owner->Host().Trace("  (HTTP request " + Url + ": " + r.error + ")");
    job_.reset();
    // A request that failed ends the same way.
    if (!Owner || !Owner->Host().ShuttingDown()) QueueEvent(PR_ONPLAYEND, OnPlayEnd);
    return false;
}

bool TMivoHttp::Animating() const {
    return job_ != nullptr || TMivoComponent::Animating();
}

}  // namespace mivo
