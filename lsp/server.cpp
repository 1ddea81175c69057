// Reads each message, answers requests, keeps documents in step, runs their checks.
#include "lsp/server.h"

#include <set>

#include "base/version.h"
#include "lsp/diagnostics.h"
#include "lsp/features.h"

namespace klsp {

namespace {

// Turns each incoming frame into a JSON-RPC message and acts on it: receive turns away bad frames
// and bad JSON, message tells requests from notifications, and a request ends in reply or fail.
// Document events run no check themselves; they enter the root document's URI in due_ with a time,
// and run_due, or a request that needs the result sooner, passes it to check_root. The finished
// run is kept in runs_ and its diagnostics are published, while published_ remembers which root's
// run filled each URI so that old lists can be emptied later. Nothing but exit is acted on before
// initialize.
const char* const SERVER_NAME = "kelvo-lsp";

// The deepest nesting of arrays and objects taken in a message.
constexpr int NESTING_MAX = 256;

// Incremental sync, as the protocol numbers the kinds.
constexpr int SYNC_INCREMENTAL = 2;

// A missing or mistyped field throws a Json exception, which request answers as INVALID_PARAMS and
// notification logs.
std::string uri_in(const Json& params)
{
    return params.at("textDocument").at("uri").get<std::string>();
}

// What is announced here has to agree with the methods that answer and notification dispatch. The
// encoding is the one initialize has just chosen, and every later position is read and written in
// it.
Json capabilities(Encoding e)
{
    return Json{
        {"positionEncoding", e == Encoding::Utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync",
         {{"openClose", true}, {"change", SYNC_INCREMENTAL}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"completionProvider", {{"triggerCharacters", {".", "\\", "^"}}}},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
    };
}

// Whether the JSON text nests arrays and objects deeper than NESTING_MAX,
// which no message of the protocol does and which would take the parser's
// and the destructor's stack.
bool too_deep(const std::string& text)
{
    // Counts brackets over the raw text, before any parsing, because the parser itself is what
    // deep nesting would exhaust.
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets inside strings stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            // The depth is raised before it is compared: the 256th open bracket passes and the
            // 257th ends the scan.
            in_string = true;
        } else if ((c == '[' || c == '{') && ++depth > NESTING_MAX) {
            return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// A message as it is sent: compact, a byte that is no UTF-8 replaced.
std::string wire(const Json& m)
{
    // The default error handler throws on bytes that are not UTF-8, and then a reply quoting such
    // bytes could not be sent.
    return m.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}   // namespace

void Server::receive(const Frame& frame)
{
    // A frame without a usable body brings its error text in body. No id could be read from it, so
    // the answer carries a null id.
    if (frame.kind != Frame::Body) {
        fail(nullptr, frame.kind == Frame::TooLong ? INVALID_REQUEST : PARSE_ERROR, frame.body);
        return;
    }
    if (too_deep(frame.body)) {
        fail(nullptr, PARSE_ERROR, "the message nests deeper than " + std::to_string(NESTING_MAX));
        return;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value.
    Json m = Json::parse(frame.body, nullptr, false);
    if (m.is_discarded()) {
        fail(nullptr, PARSE_ERROR, "the message is not JSON");
        return;
    }
    message(m);
}

void Server::message(const Json& m)
{
    // Only integers and strings count as ids. An id of 1.5 or null leaves has_id false although
    // the member is there, and is refused further down.
    bool has_id = m.is_object() && m.contains("id") &&
        (m["id"].is_number_integer() || m["id"].is_string());
    if (!m.is_object() || !m.contains("method") || !m["method"].is_string()) {
        // A response with a usable id is dropped in silence; everything else without a method gets
        // an error, under its own id where that is usable.
        if (!(m.is_object() && has_id && (m.contains("result") || m.contains("error"))))
            fail(has_id ? m["id"] : Json(nullptr), INVALID_REQUEST, "not a request or notification");
        return;   // a response to a request of ours: none is sent, so none is awaited
    }
    // Absent params become an empty object, so a handler that needs a field fails on that field
    // with an ordinary Json exception.
    Json params = m.contains("params") ? m["params"] : Json::object();
    std::string method = m["method"];
    if (has_id)
        request(m["id"], method, params);
    else if (!m.contains("id"))
        notification(method, params);
    else
        fail(nullptr, INVALID_REQUEST, "the id must be a number or a string");
}

void Server::request(const Json& id, const std::string& method, const Json& params)
{
    // This test comes before the shutdown one, and after shutdown even a second initialize is
    // refused.
    if (!initialized_ && method != "initialize")
        return fail(id, SERVER_NOT_INITIALIZED, "initialize comes first");
    if (shut_down_)
        return fail(id, INVALID_REQUEST, "the server has been shut down");
    // The order of the handlers matters: Json::exception derives from std::exception and would be
    // reported as an internal error if it came later. Failure derives from neither.
    try {
        reply(id, answer(method, params));
    } catch (const Failure& f) {
        fail(id, f.code, f.message);
    } catch (const Json::exception& e) {
        fail(id, INVALID_PARAMS, std::string("bad parameters: ") + e.what());
    } catch (const std::exception& e) {
        fail(id, INTERNAL_ERROR, e.what());
    }
}

Json Server::answer(const std::string& method, const Json& params)
{
    if (method == "initialize")
        return initialize(params);
    // Only the flag is set, and exit_status reads it later; the process goes on until exit or the
    // end of the input. The result is null, which still has to be sent.
    if (method == "shutdown") {
        shut_down_ = true;
        return nullptr;
    }
    static const std::set<std::string> features = {
        "textDocument/hover",          "textDocument/definition", "textDocument/references",
        "textDocument/documentSymbol", "textDocument/completion", "textDocument/codeAction",
    };
    // Unknown names are refused before the document is looked up, so they cost no run and are not
    // reported as bad parameters. A new feature needs both an entry in the set and a branch below,
    // since the last return takes whatever is left.
    if (!features.count(method))
        throw Failure{METHOD_NOT_FOUND, "no method " + method};
    const Document& d = document_of(params);
    // Built anew for each request, because it caches texts by path and would otherwise keep them
    // past the next change.
    Sources sources(docs_, encoding_, run_codeset(settings_.encoding));
    // current_run may run a whole check here, and it may give null, so the features receive a
    // pointer.
    View v{d, current_run(d), sources};
    // Read only when called: document symbols and code actions come without a position, and
    // reading it up front would throw for them.
    auto at = [&] { return position_from(params.at("position")); };
    if (method == "textDocument/hover")
        return hover(v, at());
    if (method == "textDocument/definition")
        return definition(v, at());
    if (method == "textDocument/references")
        return references(v, at(), params.value("/context/includeDeclaration"_json_pointer, false));
    if (method == "textDocument/documentSymbol")
        return document_symbols(v);
    if (method == "textDocument/completion")
        return completion(v, at());
    return code_actions(v, params.at("range"), params.at("context").at("diagnostics"));
}

void Server::notification(const std::string& method, const Json& params)
{
    // Tested before the life cycle, so that exit works even without initialize or after shutdown.
    if (method == "exit") {
        exited_ = true;
        return;
    }
    if (!initialized_ || shut_down_)
        return;   // the protocol drops notifications before initialize and after shutdown
    static const std::map<std::string, void (Server::*)(const Json&)> handlers = {
        {"textDocument/didOpen", &Server::did_open},
        {"textDocument/didChange", &Server::did_change},
        {"textDocument/didClose", &Server::did_close},
        {"textDocument/didSave", &Server::did_save},
    };
    // A notification has no id to answer, so errors go to the client as log messages. A method
    // found in neither place is ignored.
    try {
        auto h = handlers.find(method);
        if (h != handlers.end())
            (this->*h->second)(params);
        else if (method == "workspace/didChangeConfiguration")
            configure(params.value("settings", Json::object()));
    } catch (const Failure& f) {
        notify("window/logMessage", {{"type", 1}, {"message", method + ": " + f.message}});
    } catch (const std::exception& e) {
        notify("window/logMessage",
               {{"type", 1}, {"message", method + ": " + std::string(e.what())}});
    }
}

void Server::reply(const Json& id, const Json& result)
{
    send_(wire(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}));
}

void Server::fail(const Json& id, int code, const std::string& text)
{
    Json e{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}};
    send_(wire(e));
}

void Server::notify(const std::string& method, Json params)
{
    // Filled member by member so that params can be moved in; a braced list would copy it.
    Json n = Json::object();
    n["jsonrpc"] = "2.0";
    n["method"] = method;
    n["params"] = std::move(params);
    send_(wire(n));
}

Json Server::initialize(const Json& params)
{
    if (initialized_)
        throw Failure{INVALID_REQUEST, "initialize came twice"};
    // A client that offers no encodings, or none that is utf-8, stays with the UTF-16 default.
    Json offered = params.value("/capabilities/general/positionEncodings"_json_pointer, Json::array());
    for (const Json& e : offered)
        if (e == "utf-8")
            encoding_ = Encoding::Utf8;
    // The options may hold the settings directly, without the kelvo wrapper, since configure falls
    // back to the outer object.
    if (params.contains("initializationOptions") && params["initializationOptions"].is_object())
        configure(params["initializationOptions"]);
    // Set last, so that an exception above leaves the server uninitialized and the client can send
    // initialize again.
    initialized_ = true;
    return Json{{"capabilities", capabilities(encoding_)},
                {"serverInfo", {{"name", SERVER_NAME}, {"version", KELVO_VERSION}}}};
}

// The settings, as {"kelvo": {"encoding": ...}} or {"kelvo.encoding": ...}.
void Server::configure(const Json& settings)
{
    if (!settings.is_object())
        return;
    const Json& k = settings.contains("kelvo") ? settings["kelvo"] : settings;
    auto setting = [&](const char* name) {
        return k.contains(name) ? k[name] : settings.value("kelvo." + std::string(name), Json());
    };
    Json encoding = setting("encoding"), safe = setting("safe");
    Json disabled = k.contains("disabledChecks") ? k["disabledChecks"] : Json();
    // Starts from the present settings, so a setting that is absent or of the wrong type keeps its
    // value.
    Settings next = settings_;
    if (encoding.is_string())
        next.encoding = encoding.get<std::string>();
    // With forced_safe_ set, a false from the client still gives true.
    if (safe.is_boolean())   // --safe holds whatever the settings say
        next.safe = forced_safe_ || safe.get<bool>();
    // A list replaces the old one entirely, and an empty list turns every check back on.
    if (disabled.is_array()) {
        next.disabled.clear();
        for (const Json& name : disabled)
            if (name.is_string())
                next.disabled.insert(name.get<std::string>());
    }
    // Existing runs are out of date only if one of these differs. Documents that share a root fall
    // together into one entry of due_.
    bool changed = next.encoding != settings_.encoding || next.disabled != settings_.disabled ||
        next.safe != settings_.safe;
    settings_ = next;
    if (changed)
        for (const auto& [uri, d] : docs_.all())
            schedule(uri, std::chrono::milliseconds(0));
}

void Server::did_open(const Json& params)
{
    const Json& td = params.at("textDocument");
    Document& d = docs_.open(td.at("uri"), td.at("text"), number_in(td.value("version", Json(0))));
    schedule(d.uri, std::chrono::milliseconds(0));
}

void Server::did_change(const Json& params)
{
    std::string uri = uri_in(params);
    std::vector<Change> changes;
    // All changes are decoded before any is applied, so a malformed one throws while the document
    // is still untouched. Their order is kept, and one without a range replaces the whole text.
    for (const Json& c : params.at("contentChanges")) {
        Change ch;
        ch.text = c.at("text");
        ch.whole = !c.contains("range");
        if (!ch.whole) {
            ch.start = position_from(c["range"].at("start"));
            ch.end = position_from(c["range"].at("end"));
        }
        changes.push_back(ch);
    }
    int version = number_in(params.at("textDocument").value("version", Json(0)));
    if (!docs_.change(uri, version, changes, encoding_))
        throw Failure{INVALID_PARAMS, "document not open: " + uri};
    // Each change moves the time on: edits at 0 and 100 ms lead to one run at 250 ms, not to one
    // at 150.
    schedule(uri, DEBOUNCE);
}

void Server::did_close(const Json& params)
{
    std::string uri = uri_in(params);
    // Has to come before the close, while the document's path can still be looked up.
    if (const Document* d = docs_.find(uri))   // the runs that read its buffer read the disk now
        for (const auto& [root, run] : runs_)
            if (root != uri && run.files.count(d->path))
                due_[root] = Clock::now();
    docs_.close(uri);
    due_.erase(uri);
    bool was_root = runs_.erase(uri) > 0;
    // Published after the close, so the empty list carries no version.
    if (published_.count(uri))
        publish_one(uri, Json::array());
    published_.erase(uri);
    if (!was_root)
        return;
    // The documents its run published take their own root now.
    for (auto it = published_.begin(); it != published_.end();) {
        // The run of uri is already gone from runs_, so schedule finds another root for a document
        // still open. A file that is not open has its list emptied.
        if (it->second == uri) {
            if (docs_.find(it->first))
                schedule(it->first, std::chrono::milliseconds(0));
            else
                publish_one(it->first, Json::array());
            it = published_.erase(it);
        } else {
            ++it;
        }
    }
}

void Server::did_save(const Json& params)
{
    std::string uri = uri_in(params);
    const Document* d = docs_.find(uri);
    if (d == nullptr)
        return;
    // A saved file is read from disk by the runs of other roots too.
    for (const auto& [root, run] : runs_)
        if (!d->path.empty() && run.files.count(d->path))
            schedule(root, std::chrono::milliseconds(0));
    schedule(uri, std::chrono::milliseconds(0));
}

void Server::schedule(const std::string& uri, std::chrono::milliseconds delay)
{
    const Document* d = docs_.find(uri);
    if (d == nullptr)
        return;
    // The root depends on the runs known now, so a document read by another one's run is checked
    // through that one.
    std::string root = root_of(*d, docs_, runs_);
    for (const auto& [r, run] : runs_)   // every other run that read it
        if (r != root && !d->path.empty() && run.files.count(d->path) && r != uri)
            due_[r] = Clock::now() + delay;
    // Overwrites a time already waiting, which is what makes the delay a debounce.
    due_[root] = Clock::now() + delay;
}

std::optional<Clock::time_point> Server::next_due() const
{
    // Empty when nothing waits. The map is ordered by URI, not by time, so all entries are
    // compared.
    std::optional<Clock::time_point> first;
    for (const auto& [root, when] : due_)
        if (!first || when < *first)
            first = when;
    return first;
}

void Server::run_due(Clock::time_point now)
{
    // Collected first, because check_root erases from due_ and would invalidate the iterator.
    std::vector<std::string> ready;
    for (const auto& [root, when] : due_)
        if (when <= now)
            ready.push_back(root);
    for (const std::string& root : ready) {
        // One root's failure is logged and the others still run.
        try {
            check_root(root);
        } catch (const std::exception& e) {
            notify("window/logMessage", {{"type", 1}, {"message", "check: " + std::string(e.what())}});
        }
    }
}

void Server::check_root(const std::string& root)
{
    // Erased before the analysis, so a check that throws is not tried again until something
    // schedules it.
    due_.erase(root);
    const Document* d = docs_.find(root);
    if (d == nullptr)
        return;
    Analysis a = analyse(*d, docs_, settings_);
    a.generation = ++generation_;
    // A document that this run read is no root of its own any more.
    for (const std::string& path : a.files)
        if (const Document* inner = docs_.find_path(path); inner && inner->uri != root)
            runs_.erase(inner->uri);
    // Stored before publishing, because publish asks root_of, which looks at runs_. The local a is
    // moved from and no longer usable.
    runs_[root] = std::move(a);
    publish(runs_[root]);
}

void Server::publish(const Analysis& a)
{
    Sources sources(docs_, encoding_, run_codeset(settings_.encoding));
    std::map<std::string, Json> by_file = diagnostics_by_file(a, sources);
    std::map<std::string, Json> out;   // by URI
    for (auto& [path, list] : by_file)
        out[sources.get(path).uri] = std::move(list);
    // The client shows a list until another replaces it, so files without diagnostics need an
    // empty one. emplace leaves the lists filled above as they are.
    for (const std::string& path : a.files)
        if (const Document* d = docs_.find_path(path))
            out.emplace(d->uri, Json::array());
    out.emplace(a.root_uri, Json::array());
    for (const auto& [uri, root] : published_)
        if (root == a.root_uri)
            out.emplace(uri, Json::array());
    for (auto& [uri, list] : out) {
        // An open document that another root's run reads is that run's to publish.
        const Document* d = docs_.find(uri);
        if (d != nullptr && root_of(*d, docs_, runs_) != a.root_uri)
            continue;
        // Taken before the move, after which the list tells nothing.
        bool none = list.empty();
        publish_one(uri, std::move(list));
        if (none)
            published_.erase(uri);
        else
            published_[uri] = a.root_uri;
    }
}

void Server::publish_one(const std::string& uri, Json diagnostics)
{
    Json p = Json::object();
    p["uri"] = uri;
    p["diagnostics"] = std::move(diagnostics);
    // Only an open document has a version, which ties the diagnostics to the text they were made
    // from.
    if (const Document* d = docs_.find(uri))
        p["version"] = d->version;
    notify("textDocument/publishDiagnostics", p);
}

const Document& Server::document_of(const Json& params)
{
    std::string uri = uri_in(params);
    const Document* d = docs_.find(uri);
    if (d == nullptr)
        throw Failure{INVALID_PARAMS, "document not open: " + uri};
    return *d;
}

// The run that reads d, brought up to date first when a change waits.
const Analysis* Server::current_run(const Document& d)
{
    std::string root = root_of(d, docs_, runs_);
    // A waiting change is checked at once, whatever its time, so an answer reflects the latest
    // text.
    if (due_.count(root) || !runs_.count(root))
        check_root(root);
    // Looked up afresh, since check_root replaces the entry; there is none when the root is not
    // open.
    auto it = runs_.find(root);
    return it == runs_.end() ? nullptr : &it->second;
}

}   // namespace klsp
