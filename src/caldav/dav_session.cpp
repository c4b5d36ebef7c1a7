// The DavSession over HttpClient (libcurl) and the WebDAV XML (libxml2).
#include "caldav/dav_session.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "caldav/credentials.h"
#include "caldav/dav_xml.h"
#include "caldav/http_client.h"

namespace tembrola::caldav {

namespace {

constexpr std::size_t kHrefsPerReport = 100;
// A server that truncates a sync report (507) is asked again from its new token this often.
constexpr int kMaxSyncRounds = 100;
constexpr const char* kCalendarType = "text/calendar; charset=utf-8";
constexpr const char* kXmlType = "application/xml; charset=utf-8";
constexpr int kMultiStatus = 207;
constexpr int kInsufficientStorage = 507;  // RFC 6578: the report was truncated

bool isSuccess(int status) { return status >= 200 && status < 300; }

// The text of an answer's body for a message: markup left out, blanks run together, cut.
constexpr std::size_t kMaxServerText = 160;

std::string serverText(const std::string& body) {
  std::string text;
  bool inTag = false;
  for (const char c : body) {
    if (text.size() >= kMaxServerText) break;
    if (c == '<') inTag = true;
    if (inTag) {
      if (c == '>') {
        inTag = false;
        if (!text.empty() && text.back() != ' ') text += ' ';
      }
      continue;
    }
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank && (text.empty() || text.back() == ' ')) continue;
    text += blank ? ' ' : c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// What a status that was not asked for means, in a line for the user.
Failure failureFor(const HttpResponse& response, const std::string& what, bool hasPassword) {
  const int status = response.status;
  const std::string code = " (" + std::to_string(status) + ")";
  switch (status) {
    case 401:
      return {FailureKind::kUnauthorized, status,
              hasPassword ? "the server refused the user name or password" + code
                          : "the server asks for a user name and password" + code};
    case 403:
      return {FailureKind::kForbidden, status, oneLine("the server does not allow " + what + code)};
    case 404:
    case 410:
      return {FailureKind::kNotFound, status, oneLine("the server has no " + what + code)};
    case 412:
      return {FailureKind::kPrecondition, status,
              oneLine("the server's copy changed since it was read, " + what + " was not done" + code)};
    default:
      break;
  }
  // A server that is full (507, or a 500 with its reason, as some write "Over quota") says
  // why in the body: quoted, so the user knows what to free.
  const std::string said = serverText(response.body);
  const std::string because = said.empty() ? code : " (" + std::to_string(status) + ": \"" + said + "\")";
  if (status == kInsufficientStorage)
    return {FailureKind::kServerError, status, oneLine("the server has no room for " + what + because)};
  return {FailureKind::kServerError, status, oneLine("the server could not do " + what + because)};
}


// A display name as one line: line breaks and tabs as spaces, cut after kMaxNameCharacters
// characters, never inside one. Other bytes stay as the server sent them (UTF-8): the caller
// shows them through its own text rules.
constexpr std::size_t kMaxNameCharacters = 200;

std::string nameLine(const std::string& text) {
  std::string line;
  std::size_t characters = 0;
  for (const char c : text) {
    const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a continuation byte
    if (starts && ++characters > kMaxNameCharacters) {
      line += "...";
      break;
    }
    line += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
  }
  const std::size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return line.substr(begin, line.find_last_not_of(' ') - begin + 1);
}

// What a sync report says, gathered over its rounds with each item once, under its normalized
// path: a later answer about an item replaces an earlier one. Linear in the items.
class ChangeIndex {
 public:
  void changed(const std::string& key, ItemVersion item) { note(key, Entry{true, std::move(item)}); }
  void removed(const std::string& key, const std::string& href) { note(key, Entry{false, {href, ""}}); }

  void into(Changes& changes) {
    for (Entry& entry : entries_) {
      if (entry.dead) continue;
      if (entry.present) changes.changed.push_back(std::move(entry.item));
      else changes.removed.push_back(std::move(entry.item.href));
    }
  }

 private:
  struct Entry {
    bool present;
    ItemVersion item;
    bool dead = false;
  };
  void note(const std::string& key, Entry entry) {
    const auto [at, fresh] = latest_.try_emplace(key, entries_.size());
    if (!fresh) {
      Entry& old = entries_[at->second];
      // A removal after a removal says nothing new: the first stays where it was.
      if (!old.present && !entry.present) return;
      old.dead = true;
      at->second = entries_.size();
    }
    entries_.push_back(std::move(entry));
  }
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> latest_;
};

// A weak ETag cannot be used in If-Match: the caller then reads the item's ETag again.
std::string strongEtag(const std::string& etag) { return etag.rfind("W/", 0) == 0 ? "" : etag; }

// What If-Match carries: the ETag's opaque value. A weak one ("W/" in front, as a proxy that
// compresses answers makes them) goes without the "W/": servers compare If-Match strongly.
std::string ifMatchOf(const std::string& etag) { return etag.rfind("W/", 0) == 0 ? etag.substr(2) : etag; }

class CurlDavSession final : public DavSession {
 public:
  CurlDavSession(std::string url, const SessionSettings& settings)
      : origin_(urlOrigin(url)),
        collectionPath_(urlPath(url)),
        hasPassword_(!settings.password.empty()),
        http_(settings.user, settings.password, settings.limits) {
    if (collectionPath_.back() != '/') collectionPath_ += '/';
    collectionKey_ = normalizedPath(collectionPath_);
  }

  Answer<CollectionInfo> describe() override {
    auto answer = multistatus("PROPFIND", collectionPath_, "0", describeBody(), "a look at the calendar");
    if (auto* failure = std::get_if<Failure>(&answer)) return *failure;
    const Multistatus& status = std::get<Multistatus>(answer);
    const DavResponse* self = nullptr;
    for (const DavResponse& response : status.responses)
      if (normalizedPath(hrefPath(response.href, collectionPath_)) == collectionKey_) self = &response;
    if (self == nullptr && status.responses.size() == 1) self = &status.responses.front();
    if (self == nullptr)
      return Failure{FailureKind::kMalformed, kMultiStatus, "the server's answer does not describe the calendar"};
    // Some servers answer a missing collection with a multistatus whose response says 404.
    if (self->status == 404 || self->status == 410 || self->status == 403)
      return Failure{self->status == 403 ? FailureKind::kForbidden : FailureKind::kNotFound, self->status,
                     oneLine("no calendar at " + origin_ + collectionPath_ + " (" + std::to_string(self->status) + ")")};
    CollectionInfo info;
    info.isCalendar = self->isCalendar;
    info.holdsEvents = !self->components ||
                       std::find(self->components->begin(), self->components->end(), "VEVENT") !=
                           self->components->end();
    info.displayName = nameLine(self->displayName);
    info.syncToken = self->syncToken;
    if (self->privileges) {
      static constexpr std::string_view kWriting[] = {"all", "write", "write-content", "bind", "unbind"};
      info.readOnly = std::none_of(self->privileges->begin(), self->privileges->end(), [](const std::string& p) {
        return std::find(std::begin(kWriting), std::end(kWriting), p) != std::end(kWriting);
      });
    }
    return info;
  }

  Answer<std::vector<ItemVersion>> list() override {
    auto answer = multistatus("PROPFIND", collectionPath_, "1", listBody(), "a listing of the calendar");
    if (auto* failure = std::get_if<Failure>(&answer)) return *failure;
    std::vector<ItemVersion> items;
    std::unordered_set<std::string> listed;
    for (const DavResponse& response : std::get<Multistatus>(answer).responses) {
      const std::string path = hrefPath(response.href, collectionPath_);
      const std::string key = normalizedPath(path);
      if (key == collectionKey_ || response.isCollection) continue;
      if (!isMember(key, path)) continue;
      if (response.status != 0 && !isSuccess(response.status)) continue;
      if (!response.etag) return Failure{FailureKind::kMalformed, kMultiStatus,
                                         oneLine("the server lists " + path + " without an ETag")};
      if (listed.insert(key).second) items.push_back({path, *response.etag});
    }
    return items;
  }

  Answer<Changes> changesSince(const std::string& token) override {
    ChangeIndex index;
    std::string from = token;
    for (int round = 0; round < kMaxSyncRounds; ++round) {
      auto answer = multistatus("REPORT", collectionPath_, "0", syncCollectionBody(from), "a sync report");
      if (auto* failure = std::get_if<Failure>(&answer)) {
        // Some servers (Xandikos) answer an unknown token with a 500. If a report from the
        // start works, the token was the trouble; otherwise the server is.
        if (failure->kind == FailureKind::kServerError && !from.empty() && round == 0) {
          auto fresh = multistatus("REPORT", collectionPath_, "0", syncCollectionBody(""), "a sync report");
          if (std::holds_alternative<Multistatus>(fresh))
            return Failure{FailureKind::kTokenInvalid, failure->httpStatus, "the server no longer knows the sync token"};
        }
        return *failure;
      }
      const Multistatus& status = std::get<Multistatus>(answer);
      if (status.syncToken.empty())
        return Failure{FailureKind::kMalformed, kMultiStatus, "the server's sync report has no sync token"};
      bool truncated = false;
      for (const DavResponse& response : status.responses) {
        const std::string path = hrefPath(response.href, collectionPath_);
        const std::string key = normalizedPath(path);
        if (key == collectionKey_) {
          truncated = truncated || response.status == kInsufficientStorage;
          continue;
        }
        if (response.isCollection || !isMember(key, path)) continue;
        if (response.status == 404 || response.status == 410) {
          index.removed(key, path);
        } else if (response.status == 0 || isSuccess(response.status)) {
          // No ETag in the report: listed with none, so the caller reads it with fetch().
          index.changed(key, {path, response.etag.value_or("")});
        }
      }
      if (!truncated || status.syncToken == from) {
        Changes changes;
        index.into(changes);
        changes.syncToken = status.syncToken;
        return changes;
      }
      from = status.syncToken;
    }
    return Failure{FailureKind::kMalformed, kMultiStatus, "the server's sync report does not end"};
  }

  Answer<std::vector<ItemData>> fetch(const std::vector<std::string>& asked) override {
    std::vector<std::string> hrefs;
    hrefs.reserve(asked.size());
    for (const std::string& href : asked) {
      const std::string path = hrefPath(href, collectionPath_);
      if (isMember(normalizedPath(path), path)) hrefs.push_back(href);
    }
    std::vector<ItemData> items;
    for (std::size_t start = 0; start < hrefs.size(); start += kHrefsPerReport) {
      const std::vector<std::string> batch(hrefs.begin() + static_cast<std::ptrdiff_t>(start),
                                           hrefs.begin() + static_cast<std::ptrdiff_t>(
                                                               std::min(hrefs.size(), start + kHrefsPerReport)));
      auto answer = multistatus("REPORT", collectionPath_, "1", multigetBody(batch), "a read of the events");
      if (auto* failure = std::get_if<Failure>(&answer)) return *failure;
      for (const DavResponse& response : std::get<Multistatus>(answer).responses) {
        if (!response.calendarData || (response.status != 0 && !isSuccess(response.status))) continue;
        const std::string path = hrefPath(response.href, collectionPath_);
        if (!isMember(normalizedPath(path), path)) continue;
        items.push_back({path, response.etag.value_or(""), *response.calendarData});
      }
    }
    return items;
  }

  Answer<ItemVersion> create(const std::string& name, const std::string& ics) override {
    const std::string path = collectionPath_ + escapedSegment(name);
    if (auto refused = refusedOutside(path)) return *refused;
    auto answer = put(path, {"If-None-Match", "*"}, ics, "the upload of a new event");
    if (auto* failure = std::get_if<Failure>(&answer)) return *failure;
    return ItemVersion{path, std::get<std::string>(answer)};
  }

  Answer<std::string> replace(const std::string& href, const std::string& etag, const std::string& ics) override {
    const std::string path = hrefPath(href, collectionPath_);
    if (auto refused = refusedOutside(path)) return *refused;
    return put(path, {"If-Match", ifMatchOf(etag)}, ics, "the upload of a changed event");
  }

  std::optional<Failure> remove(const std::string& href, const std::string& etag) override {
    const std::string path = hrefPath(href, collectionPath_);
    if (auto refused = refusedOutside(path)) return refused;
    auto answer = http_.send({"DELETE", origin_ + path, {{"If-Match", ifMatchOf(etag)}}, ""});
    if (auto* failure = std::get_if<Failure>(&answer)) return *failure;
    const HttpResponse& response = std::get<HttpResponse>(answer);
    if (isSuccess(response.status) || response.status == 404 || response.status == 410) return std::nullopt;
    return failureFor(response, "the removal of an event", hasPassword_);
  }

  int requestsSent() const override { return http_.requestsSent(); }

  std::vector<std::string> outsideHrefs() const override { return outside_; }

 private:
  Answer<Multistatus> multistatus(const char* method, const std::string& path, const char* depth,
                                  const std::string& body, const std::string& what) {
    auto answer = http_.send({method, origin_ + path, {{"Depth", depth}, {"Content-Type", kXmlType}}, body});
    if (auto* failure = std::get_if<Failure>(&answer)) return *failure;
    const HttpResponse& response = std::get<HttpResponse>(answer);
    if (response.status != kMultiStatus) {
      // RFC 6578: a token the server no longer knows is a 403 or 409 naming valid-sync-token.
      if (namesPrecondition(response.body, "valid-sync-token"))
        return Failure{FailureKind::kTokenInvalid, response.status, "the server no longer knows the sync token"};
      if (isSuccess(response.status))
        return Failure{FailureKind::kMalformed, response.status,
                       oneLine("the server answered " + what + " without a multistatus (" +
                               std::to_string(response.status) + ")")};
      Failure failure = failureFor(response, what, hasPassword_);
      // The collection itself is missing: say where, not what was asked of it.
      if (failure.kind == FailureKind::kNotFound && path == collectionPath_)
        failure.message = oneLine("no calendar at " + origin_ + path + " (" + std::to_string(response.status) + ")");
      return failure;
    }
    auto parsed = parseMultistatus(response.body);
    if (auto* failure = std::get_if<Failure>(&parsed)) {
      failure->httpStatus = response.status;
      failure->message = oneLine(failure->message + " (" + what + " at " + origin_ + ")");
    }
    return parsed;
  }

  Answer<std::string> put(const std::string& path, std::pair<std::string, std::string> condition,
                          const std::string& ics, const std::string& what) {
    auto answer = http_.send({"PUT", origin_ + path, {std::move(condition), {"Content-Type", kCalendarType}}, ics});
    if (auto* failure = std::get_if<Failure>(&answer)) return *failure;
    const HttpResponse& response = std::get<HttpResponse>(answer);
    if (!isSuccess(response.status)) return failureFor(response, what, hasPassword_);
    return strongEtag(response.etag);
  }

  // Whether the path (`key` its normalized form) is a member of the collection; an outside one
  // is noted, once, and left alone.
  bool isMember(const std::string& key, const std::string& path) {
    if (isMemberPath(key, collectionKey_)) return true;
    if (outsideSeen_.insert(key).second) outside_.push_back(path);
    return false;
  }

  std::optional<Failure> refusedOutside(const std::string& path) {
    if (isMember(normalizedPath(path), path)) return std::nullopt;
    return Failure{FailureKind::kRefused, 0, oneLine(path + " is not in the linked calendar; it is left alone")};
  }

  std::string origin_;
  std::string collectionPath_;
  std::string collectionKey_;  // collectionPath_ normalized
  std::vector<std::string> outside_;  // hrefs outside the collection, in the order seen
  std::unordered_set<std::string> outsideSeen_;
  bool hasPassword_;
  HttpClient http_;
};

}  // namespace

Answer<std::unique_ptr<DavSession>> openDavSession(const SessionSettings& given) {
  SessionSettings settings = given;
  const UrlUser split = splitUserFromUrl(given.url);
  if (settings.user.empty()) settings.user = split.user;
  const std::string url = split.url;
  const std::string origin = urlOrigin(url);
  const std::string lowerScheme = origin.substr(0, origin.find("://"));
  if (origin.empty() || (lowerScheme != "http" && lowerScheme != "https"))
    return Failure{FailureKind::kRefused, 0, oneLine("not an http or https URL: " + url)};
  if (url.find_first_of(" \t\r\n") != std::string::npos)
    return Failure{FailureKind::kRefused, 0, oneLine("the URL holds spaces or line breaks: " + url)};
  if (lowerScheme == "http" && !settings.password.empty() && !isLoopbackHost(urlHost(url)))
    return Failure{FailureKind::kRefused, 0,
                   oneLine("a password is not sent over plain http to " + origin +
                           "; use https (plain http is for this machine only)")};
  return std::unique_ptr<DavSession>(std::make_unique<CurlDavSession>(url, settings));
}

}  // namespace tembrola::caldav
