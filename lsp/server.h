// The language server: life cycle, documents, debounced runs, dispatch of requests.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "lsp/analysis.h"
#include "lsp/framing.h"
#include "lsp/protocol.h"

namespace klsp {

using Clock = std::chrono::steady_clock;

// How long a change waits for the next one before the document is checked.
constexpr std::chrono::milliseconds DEBOUNCE{150};

class Server {
public:
    using Send = std::function<void(const std::string& body)>;
    // safe: safe mode whatever the settings say (kelvo-lsp --safe).
    explicit Server(Send send, bool safe = false) : send_(std::move(send)), forced_safe_(safe)
    {
        settings_.safe = safe;
    }

    void receive(const Frame& frame);
    // When the next debounced run is due, if one is waiting.
    std::optional<Clock::time_point> next_due() const;
    void run_due(Clock::time_point now);
    // After exit: the process's status (0 when shutdown came first).
    bool exited() const { return exited_; }
    int exit_status() const { return shut_down_ ? 0 : 1; }
    // The end of the input without exit.
    void input_ended() { exited_ = true; }

private:
    void message(const Json& m);
    void request(const Json& id, const std::string& method, const Json& params);
    Json answer(const std::string& method, const Json& params);
    void notification(const std::string& method, const Json& params);
    void reply(const Json& id, const Json& result);
    void fail(const Json& id, int code, const std::string& text);
    void notify(const std::string& method, Json params);

    Json initialize(const Json& params);
    void configure(const Json& settings);
    void did_open(const Json& params);
    void did_change(const Json& params);
    void did_close(const Json& params);
    void did_save(const Json& params);

    // Checking: a run of the root of uri after the delay, or now.
    void schedule(const std::string& uri, std::chrono::milliseconds delay);
    void check_root(const std::string& root);
    void publish(const Analysis& a);
    void publish_one(const std::string& uri, Json diagnostics);
    // The open document a request names (its run brought up to date), or a Failure.
    const Document& document_of(const Json& params);
    const Analysis* current_run(const Document& d);

    Send send_;
    bool forced_safe_;
    Documents docs_;
    std::map<std::string, Analysis> runs_;          // by root URI
    std::map<std::string, Clock::time_point> due_;  // roots waiting, and when
    std::map<std::string, std::string> published_;  // URI -> root whose run published it
    Settings settings_;
    Encoding encoding_ = Encoding::Utf16;
    long generation_ = 0;
    bool initialized_ = false, shut_down_ = false, exited_ = false;
};

}   // namespace klsp
