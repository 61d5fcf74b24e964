// The HTTP request against a small web server on 127.0.0.1 started by the
// test: bodies as text, the refused schemes, the bounds on time and size.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "components/media/http.hpp"
#include "components/pictures/box.hpp"
#include "components/world/base_list.hpp"
#include "core/sjis.hpp"
#include "platform/curl_http.hpp"

using namespace mivo;

namespace {

// Answers GET requests by path: a fixed body, a redirect to itself, a body
// longer than asked for, or one that never comes.
class LocalServer {
  public:
    std::map<std::string, std::string> pages;

    LocalServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        const int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0)
            std::abort();
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalServer() {
        stop_ = true;
        thread_.join();
        for (std::thread& t : clients_) t.join();
        close(fd_);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c >= 0) clients_.emplace_back([this, c] { Answer(c); });
        }
    }
    void Send(int c, const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = send(c, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
        }
    }
    void Answer(int c) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        const size_t sp = request.find(' ');
        const std::string path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
        if (path == "/slow") {
            // Headers, then nothing until the test ends or the client goes.
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab");
            for (int i = 0; i < 500 && !stop_; ++i) {
                pollfd p{c, POLLIN, 0};
                if (poll(&p, 1, 10) > 0 && recv(c, buf, sizeof buf, MSG_DONTWAIT) == 0) break;
            }
        } else if (path == "/loop") {
            Send(c, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
        } else if (auto it = pages.find(path); it != pages.end()) {
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                        "\r\n\r\n" + it->second);
        } else {
            Send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
        }
        close(c);
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> clients_;  // the server thread's
};

HttpResult Fetch(IHttpClient& client, HttpRequest request) {
    std::unique_ptr<IHttpJob> job = client.Start(request);
    job->Wait();
    EXPECT_TRUE(job->Done());
    return job->Result();
}

// "日本" and a half-width "ｱ" in EUC-JP, lines ended by CR LF.
const std::string kEucBody = "\xC6\xFC\xCB\xDC\r\nb\x8E\xB1\r\n";

}  // namespace

TEST(HttpText, EucJpBecomesShiftJisAndLinesAreJoinedByOne) {
    struct Case {
        std::string body, text;
    } cases[] = {
        {"a\r\nb\r\n",
         "a\x01"
         "b"},
        {"a\rb\nc",
         "a\x01"
         "b\x01"
         "c"},
        {"a\r\n\r\nb",
         "a\x01\x01"
         "b"},
        {kEucBody,
         "\x93\xFA\x96\x7B\x01"
         "b\xB1"},
        {std::string("x\0y", 3), "x y"},
        {"\xA4", ""},  // a lead byte without its partner at the very end
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HttpBodyText(c.body), c.text) << c.body;
    EXPECT_EQ(sjis::JisToSjis(0x21, 0x21), 0x8140);  // the ideographic space
    EXPECT_EQ(sjis::JisToSjis(0x30, 0x21), 0x889F);  // 亜
    EXPECT_EQ(sjis::JisToSjis(0x74, 0x26), 0xEAA4);  // the last of level 2
}

TEST(CurlHttp, FetchesTheBodyWithinItsBounds) {
    LocalServer server;
    server.pages["/euc"] = kEucBody;
    server.pages["/big"] = std::string(5000, 'x');
    TCurlHttpClient client;
    HttpRequest r;
    r.url = server.Url("/euc");
    HttpResult got = Fetch(client, r);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.body, kEucBody);
    // Other schemes are not fetched at all.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://x", ""}) {
        r.url = url;
        got = Fetch(client, r);
        EXPECT_EQ(got.error, "only http:// and https:// addresses are fetched") << url;
        EXPECT_EQ(got.body, "") << url;
    }
    // A body over the cap fails and keeps what fits.
    r.url = server.Url("/big");
    r.max_body = 1000;
    got = Fetch(client, r);
    EXPECT_EQ(got.error, "the answer is longer than 1000 bytes; the rest was not read");
    EXPECT_EQ(got.body, std::string(1000, 'x'));
    // A server that stops answering: the time runs out.
    r = HttpRequest{};
    r.url = server.Url("/slow");
    r.timeout_ms = 300;
    got = Fetch(client, r);
    EXPECT_EQ(got.error, "no complete answer within 0.3 s");
    EXPECT_EQ(got.body, "ab");
    // Redirects in a ring end after the limit.
    r = HttpRequest{};
    r.url = server.Url("/loop");
    got = Fetch(client, r);
    EXPECT_NE(got.error, "");
    // A page that is not there fails, its body kept.
    r.url = server.Url("/none");
    got = Fetch(client, r);
    EXPECT_EQ(got.error, "the server answered 404");
}

namespace {

struct HttpHost : TWorldHost {
    TCurlHttpClient client;
    bool exact = true;
    IHttpClient* HttpClient() override { return &client; }
    bool ExactRuns() const override { return exact; }
};

class HttpTest : public ::testing::Test {
  protected:
    LocalServer server;
    HttpHost host;
    std::unique_ptr<TMivoBaseList> world = std::make_unique<TMivoBaseList>(&host, nullptr, 64, 48);

    TMivoHttp* Request(const std::string& name) {
        auto* h = world->Create<TMivoHttp>();
        h->SetName(name);
        h->SetOnPlayEnd("got.zsb");
        return h;
    }
    std::vector<std::string> Frame() {
        world->ProcessInput();
        world->Update();
        std::vector<std::string> out;
        for (const TTimerData& e : world->EventQueue.Items())
            out.push_back(e.SenderName() + ":" + std::to_string(e.Kind));
        world->EventQueue.Clear();
        return out;
    }
};

}  // namespace

TEST_F(HttpTest, TheBodyReadsAsTextAfterTheEndEvent) {
    server.pages["/euc"] = kEucBody;
    server.pages["/next"] = server.Url("/euc");
    TMivoHttp* h = Request("web");
    EXPECT_EQ(h->GetCompoType(), LT_HTTP);
    h->SetSource(server.Url("/euc"));
    EXPECT_TRUE(h->Running());
    h->SetSource("http://127.0.0.1:1/ignored");  // refused while one runs
    EXPECT_EQ(h->GetSource(), server.Url("/euc"));
    // A headless run takes the answer up on the next frame, whenever it came.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"web:43"}));
    EXPECT_EQ(h->GetText(),
              "\x93\xFA\x96\x7B\x01"
              "b\xB1");
    EXPECT_TRUE(Frame().empty());
    // "!name": the address is the body of that request.
    TMivoHttp* next = Request("next");
    h->SetSource(server.Url("/next"));
    Frame();
    next->SetSource("!web");
    EXPECT_EQ(next->GetSource(), server.Url("/euc"));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"next:43"}));
    EXPECT_EQ(next->Body, kEucBody);
}

TEST_F(HttpTest, FailuresEndTheSameWayWithoutAWord) {
    TMivoHttp* h = Request("web");
    auto* box = world->Create<TMivoBox>();
    box->SetName("box");
    // "!box" names no HTTP request: the address is empty, and refused.
    h->SetSource("!box");
    EXPECT_EQ(h->GetSource(), "");
    EXPECT_EQ(Frame(), (std::vector<std::string>{"web:43"}));
    EXPECT_EQ(h->GetText(), "");
    h->SetSource("file:///etc/passwd");
    EXPECT_EQ(Frame(), (std::vector<std::string>{"web:43"}));
    EXPECT_EQ(h->GetText(), "");
}

TEST_F(HttpTest, AWindowedRunTakesTheAnswerWhenItComesAndDeletingWaitsForTheThread) {
    host.exact = false;
    TMivoHttp* h = Request("slow");
    h->SetSource(server.Url("/slow"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(h->Running());
    // The transfer is cancelled and its thread waited for (the server
    // would hold it for five seconds).
    world->Destroy(h);
    EXPECT_TRUE(Frame().empty());
}
