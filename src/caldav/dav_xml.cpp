/*
 * Builds the XML bodies of CalDAV requests as text, reads multistatus and DAV:error answers with
 * libxml2, and puts hrefs and paths into one comparable form. readDocument is the single gate for
 * answers: it refuses non-XML, NUL bytes and any DOCTYPE or entity declaration, both in the raw
 * text and in the parsed tree, and parseMultistatus and namesPrecondition both go through it.
 * parseMultistatus walks each DAV:response and lets readProp fill a DavResponse from every
 * propstat with status 200. hrefPath, normalizedPath, escapedSegment and isMemberPath work as a
 * chain: an href becomes an absolute path, is normalized, and is then compared or tested for
 * membership.
 */
#include "caldav/dav_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>
#include <variant>

namespace tembrola::caldav {

namespace {

constexpr const char* kDav = "DAV:";
constexpr const char* kCalDav = "urn:ietf:params:xml:ns:caldav";
constexpr const char* kCalendarServer = "http://calendarserver.org/ns/";
// Only propstats with this status are read, so a property the server reports as 404 stays absent
// from the DavResponse.
constexpr int kOk = 200;
// The BOM is skipped only for the first-character and declaration checks; libxml2 is still given
// the whole body.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Declarations that could pull in entities or outside files; refused wherever they appear.
constexpr std::array<std::string_view, 2> kRefusedDeclarations{"<!doctype", "<!entity"};
// Parse options: no network, no entity substitution, no DTD loading or default attributes.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

const char* const kXmlHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Lets Document free the libxml2 tree with xmlFreeDoc on every return path of a reader.
struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocDeleter>;

// Matches by namespace URI, not by prefix, so d:href and D:href bound to "DAV:" both match; a null
// node or one without a namespace gives false.
bool is(const xmlNode* node, const char* ns, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->href != nullptr &&
         xmlStrcmp(node->ns->href, reinterpret_cast<const xmlChar*>(ns)) == 0 &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The text of the node and all its descendants joined, as xmlNodeGetContent gives it; the buffer
// libxml2 allocates is copied and then freed, and an empty string stands for no content.
std::string textOf(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return "";
  std::string text(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return text;
}

// Strips spaces, tabs, CR and LF at both ends; an all-whitespace text gives an empty string.
std::string trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Visits direct element children only: text, comments and deeper elements are skipped, so callers
// descend one level at a time.
template <class Visit>
void eachChild(const xmlNode* parent, Visit visit) {
  for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE) visit(child);
}

// The answer as a document, or why it cannot be one.
std::variant<Document, std::string> readDocument(const std::string& body) {
  std::string_view text = body;
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Only UTF-8 (or ASCII) documents: other encodings would hide a declaration from the check.
  if (first == std::string_view::npos || text[first] != '<' || text.find('\0') != std::string_view::npos)
    return std::string("the server's answer is not XML");
  // A lowercased copy so that "<!DOCTYPE" or "<!Entity" is found by the lowercase patterns.
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string_view declaration : kRefusedDeclarations)
    if (lower.find(declaration) != std::string::npos)
      return std::string("the server's answer declares a DOCTYPE or entities, which are not accepted");
  Document doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), "answer.xml", nullptr, kParseOptions));
  if (!doc) return std::string("the server's answer is not well-formed XML");
  // A DOCTYPE the parser recorded is refused here as well, independent of the text search above.
  if (doc->intSubset != nullptr || doc->extSubset != nullptr)
    return std::string("the server's answer declares a DOCTYPE or entities, which are not accepted");
  return doc;
}

// Copies the known properties of one DAV:prop into `response` and ignores the rest. When a
// property repeats, the later one wins for etag, name, tokens and sets, while the principal and
// home keep their first href.
void readProp(const xmlNode* prop, DavResponse& response) {
  eachChild(prop, [&](const xmlNode* node) {
    if (is(node, kDav, "getetag")) {
      response.etag = trimmed(textOf(node));
    } else if (is(node, kDav, "resourcetype")) {
      eachChild(node, [&](const xmlNode* type) {
        if (is(type, kDav, "collection")) response.isCollection = true;
        if (is(type, kCalDav, "calendar")) response.isCalendar = true;
      });
    } else if (is(node, kCalDav, "supported-calendar-component-set")) {
      // Only CALDAV:comp elements with a name attribute count. A set that is present but empty
      // gives an empty vector, which differs from an absent set (nullopt).
      std::vector<std::string> components;
      eachChild(node, [&](const xmlNode* comp) {
        if (!is(comp, kCalDav, "comp")) return;
        xmlChar* name = xmlGetProp(comp, reinterpret_cast<const xmlChar*>("name"));
        if (name == nullptr) return;
        components.emplace_back(reinterpret_cast<const char*>(name));
        xmlFree(name);
      });
      response.components = std::move(components);
    } else if (is(node, kDav, "displayname")) {
      response.displayName = trimmed(textOf(node));
    } else if (is(node, kDav, "sync-token")) {
      response.syncToken = trimmed(textOf(node));
    } else if (is(node, kCalendarServer, "getctag")) {
      response.ctag = trimmed(textOf(node));
    } else if (is(node, kCalDav, "calendar-data")) {
      // Not trimmed: the calendar object is kept exactly as the server sent it.
      response.calendarData = textOf(node);
    } else if (is(node, kDav, "current-user-principal")) {
      eachChild(node, [&](const xmlNode* href) {
        if (is(href, kDav, "href") && response.principalHref.empty()) response.principalHref = trimmed(textOf(href));
      });
    } else if (is(node, kDav, "current-user-privilege-set")) {
      // Keeps the local names of DAV: elements inside each DAV:privilege, e.g.
      // <d:privilege><d:write/></d:privilege> gives "write"; privileges in other namespaces are
      // dropped.
      std::vector<std::string> privileges;
      eachChild(node, [&](const xmlNode* privilege) {
        if (!is(privilege, kDav, "privilege")) return;
        eachChild(privilege, [&](const xmlNode* granted) {
          if (granted->ns != nullptr && xmlStrcmp(granted->ns->href, reinterpret_cast<const xmlChar*>(kDav)) == 0)
            privileges.emplace_back(reinterpret_cast<const char*>(granted->name));
        });
      });
      response.privileges = std::move(privileges);
    } else if (is(node, kCalDav, "calendar-home-set")) {
      eachChild(node, [&](const xmlNode* href) {
        if (is(href, kDav, "href") && response.calendarHomeHref.empty())
          response.calendarHomeHref = trimmed(textOf(href));
      });
    }
  });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX only where two hex digits follow and keeps any other '%' as it is, e.g. "a%2Fb%zz"
// gives "a/b%zz".
std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Escapes the five XML special characters, so the result fits both element text and a quoted
// attribute value; every other byte, non-ASCII UTF-8 included, passes unchanged.
std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Depth-0 body asking for type, name, components, sync token, ctag and the user's privileges on
// the collection.
std::string describeBody() {
  return std::string(kXmlHeader) +
         "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
         "xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>"
         "<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/><d:sync-token/><cs:getctag/>"
         "<d:current-user-privilege-set/></d:prop></d:propfind>\n";
}

std::string discoveryBody() {
  return std::string(kXmlHeader) +
         "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
         "<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/>"
         "<d:current-user-principal/><c:calendar-home-set/></d:prop></d:propfind>\n";
}

// Only type and ETag per member: the type tells items from collections, and the answer stays
// small.
std::string listBody() {
  return std::string(kXmlHeader) +
         "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getetag/></d:prop></d:propfind>\n";
}

// An empty token gives an empty DAV:sync-token element, which asks for the whole collection;
// sync-level 1 limits the report to direct members.
std::string syncCollectionBody(const std::string& token) {
  return std::string(kXmlHeader) + "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + xmlEscaped(token) +
         "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>\n";
}

// One escaped DAV:href per given href, in the given order; every href goes into this one body.
std::string multigetBody(const std::vector<std::string>& hrefs) {
  std::string body = std::string(kXmlHeader) +
                     "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                     "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
  for (const std::string& href : hrefs) body += "<d:href>" + xmlEscaped(href) + "</d:href>";
  return body + "</c:calendar-multiget>\n";
}

// For "HTTP/1.1 404 Not Found" the first space is at offset 8 and sscanf reads 404 from there; a
// line with no space, or no number after it, gives 0.
int statusCode(const std::string& statusLine) {
  const std::size_t space = statusLine.find(' ');
  if (space == std::string::npos) return 0;
  int code = 0;
  return std::sscanf(statusLine.c_str() + space, "%d", &code) == 1 ? code : 0;
}

// Responses keep document order. The top-level sync-token is read from the root's own children. A
// response without an href fails the whole answer, but only once the walk has finished.
Answer<Multistatus> parseMultistatus(const std::string& body) {
  auto read = readDocument(body);
  if (auto* problem = std::get_if<std::string>(&read)) return Failure{FailureKind::kMalformed, 0, *problem};
  const Document& doc = std::get<Document>(read);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!is(root, kDav, "multistatus"))
    return Failure{FailureKind::kMalformed, 0, "the server's answer is not a WebDAV multistatus"};
  Multistatus result;
  bool hrefMissing = false;
  eachChild(root, [&](const xmlNode* node) {
    if (is(node, kDav, "sync-token")) {
      result.syncToken = trimmed(textOf(node));
      return;
    }
    if (!is(node, kDav, "response")) return;
    DavResponse response;
    bool hasHref = false;
    eachChild(node, [&](const xmlNode* part) {
      // When a response holds several hrefs, only the first is kept.
      if (is(part, kDav, "href") && !hasHref) {
        response.href = trimmed(textOf(part));
        hasHref = true;
      } else if (is(part, kDav, "status")) {
        response.status = statusCode(trimmed(textOf(part)));
      } else if (is(part, kDav, "propstat")) {
        int status = 0;
        const xmlNode* prop = nullptr;
        // The last status and the last prop in a propstat win; properties are read only when that
        // status is 200.
        eachChild(part, [&](const xmlNode* inner) {
          if (is(inner, kDav, "status")) status = statusCode(trimmed(textOf(inner)));
          if (is(inner, kDav, "prop")) prop = inner;
        });
        if (status == kOk && prop != nullptr) readProp(prop, response);
      }
    });
    // An empty href counts as missing, since no path could be taken from it.
    if (!hasHref || response.href.empty()) {
      hrefMissing = true;
      return;
    }
    result.responses.push_back(std::move(response));
  });
  if (hrefMissing) return Failure{FailureKind::kMalformed, 0, "the server's answer has a response without an href"};
  return result;
}

// Only direct children of a DAV:error root are checked, by local name in the DAV: namespace; an
// unreadable or non-error body gives false.
bool namesPrecondition(const std::string& body, const std::string& name) {
  auto read = readDocument(body);
  if (!std::holds_alternative<Document>(read)) return false;
  const xmlNode* root = xmlDocGetRootElement(std::get<Document>(read).get());
  if (!is(root, kDav, "error")) return false;
  bool found = false;
  eachChild(root, [&](const xmlNode* node) { found = found || is(node, kDav, name.c_str()); });
  return found;
}

std::string hrefPath(const std::string& href, const std::string& basePath) {
  if (const std::size_t schemeEnd = href.find("://"); schemeEnd != std::string::npos) {
    const std::size_t pathStart = href.find('/', schemeEnd + 3);
    return pathStart == std::string::npos ? "/" : href.substr(pathStart);
  }
  if (!href.empty() && href.front() == '/') return href;
  std::string base = basePath;
  // A base not ending in '/' loses its last segment, so with base "/cal/item" the href "x.ics"
  // resolves to "/cal/x.ics".
  if (base.empty() || base.back() != '/') base.resize(base.rfind('/') + 1);
  return base + href;
}

// Splitting comes before decoding, so an escaped '/' stays inside its segment. Traced:
// "/a/./b/../c%2fd/" keeps "a", drops ".", pushes "b" and pops it for "..", decodes "c/d", and
// skips the trailing empty segment, giving "/a/c%2Fd".
std::string normalizedPath(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Skips the empty segment before a leading '/' and after a trailing one, but keeps an empty
    // segment between two slashes, so "/a//b" stays "/a//b".
    if (end > start || (start > 0 && end < path.size())) {
      std::string segment = percentDecoded(std::string_view(path).substr(start, end - start));
      // A ".." at the root has nothing to pop and is dropped.
      if (segment == "..") {
        if (!segments.empty()) segments.pop_back();
      } else if (segment != ".") {
        segments.push_back(std::move(segment));
      }
    }
    start = end + 1;
  }
  std::string out;
  out.reserve(path.size());
  for (const std::string& segment : segments) {
    out += '/';
    out += escapedSegment(segment);
  }
  // A path with no segments left, such as "/" or "/..", becomes "/".
  return out.empty() ? "/" : out;
}

bool samePath(const std::string& a, const std::string& b) { return normalizedPath(a) == normalizedPath(b); }

// With collection "/cal", "/cal/x.ics" is a member; "/cal/a/b", "/cal/" and "/calx" are not. With
// collection "/", any one-segment path such as "/x" is a member.
bool isMemberPath(const std::string& path, const std::string& collection) {
  const std::string parent = collection == "/" ? "" : collection;
  return path.size() > parent.size() + 1 && path.compare(0, parent.size(), parent) == 0 &&
         path[parent.size()] == '/' && path.find('/', parent.size() + 1) == std::string::npos;
}

// Unreserved characters stay as they are and every other byte becomes %XX in uppercase hex, e.g. a
// space gives "%20", so lowercase escapes come back uppercase after normalizing.
std::string escapedSegment(const std::string& segment) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : segment) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace tembrola::caldav
