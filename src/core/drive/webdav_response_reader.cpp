/*
 * Streams a multistatus answer through expat and hands over each response as soon as its end tag
 * arrives, so no tree of the whole listing is built. Expat's callbacks drive a small state
 * machine: a stack of open elements, a depth counter for subtrees passed over, and the element
 * whose text is being gathered. Property texts go into the current property set, a set with status
 * 200 is merged into the response when it closes, and the closed response goes to the caller's
 * function. Ending early sets one flag and one result, which take precedence over expat's own
 * error.
 */
#include "core/drive/webdav_response_reader.h"

#include "core/net/http_date.h"

#include <expat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {
namespace {

// Expat names an element by its namespace and local name joined by this character, which no XML
// text can hold.
constexpr char kNamespaceSeparator = '\x01';
constexpr std::string_view kDavNamespace = "DAV:\x01";

// The local name of an element in the "DAV:" namespace, whatever prefix the answer gave it; empty
// for an element of any other namespace or of none.
std::string_view davLocalName(const XML_Char* name) {
    // Expat has resolved the prefix already: D:href arrives as "DAV:", the separator and "href".
    // The empty view for other namespaces matches none of the names start() compares.
    const std::string_view full(name);
    return full.starts_with(kDavNamespace) ? full.substr(kDavNamespace.size()) : std::string_view();
}

// The elements that hold other elements the listing reads.
enum class Level { multistatus, response, propstat, prop, resourcetype };

// The elements whose text the listing reads.
enum class TextOf { nothing, href, status, contentType, contentLength, lastModified };

const char* elementName(TextOf text) {
    switch (text) {
    case TextOf::href: return "href";
    case TextOf::status: return "status";
    case TextOf::contentType: return "getcontenttype";
    case TextOf::contentLength: return "getcontentlength";
    case TextOf::lastModified: return "getlastmodified";
    case TextOf::nothing: break;
    }
    return "";
}

// Whether the second word of a status line is "200": "HTTP/1.1 200 OK".
bool isStatus200(std::string_view line) {
    int word = 0;
    // For "HTTP/1.1 200 OK" the first pass drops "HTTP/1.1", the second skips the space and
    // compares "200". A line of one word gives false.
    while (!line.empty()) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const std::size_t end = std::min(line.find(' '), line.size());
        if (++word == 2) return line.substr(0, end) == "200";
        line.remove_prefix(end);
    }
    return false;
}

void merge(ListedProperties& into, const ListedProperties& found) {
    // Sets with another status leave the response untouched. Of several accepted sets, a later one
    // overrides only with values it has: a size of 120 stays when the next set gives none.
    if (!found.ok) return;
    into.ok = true;
    into.collection = into.collection || found.collection;
    if (!found.contentType.isEmpty()) into.contentType = found.contentType;
    if (found.size) into.size = found.size;
    if (found.modified) into.modified = found.modified;
}

// Some servers (chezdav) write ISO 8601 with a zone: "2024-05-12T10:11:12Z", also with a fraction of a
// second or an offset. Only a text that is no HTTP date pays for Qt's slower reading; one without a
// zone names no moment and is absent.
std::optional<QDateTime> modificationTime(const QString& text, int currentYear) {
    if (std::optional<QDateTime> http = parseHttpDate(text, currentYear)) return http;
    const QDateTime iso = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // "2024-05-12T12:11:12+02:00" becomes 10:11:12 UTC, while the same text without "+02:00" is
    // read as local time and dropped.
    if (!iso.isValid() || iso.timeSpec() == Qt::LocalTime) return std::nullopt;
    return iso.toUTC();
}

using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)>;

// One reader serves one answer, since neither the finished flag nor the expat parser is reset
// after read(). Expat holds a plain pointer to the object, so it must stay in place while read()
// runs.
class ResponseReader {
public:
    ResponseReader(int currentYear, const std::function<bool(ListedResponse&&)>& each)
        : parser_(XML_ParserCreateNS(nullptr, kNamespaceSeparator), &XML_ParserFree),
          currentYear_(currentYear),
          each_(each) {}

    std::optional<MultistatusFailure> read(const QByteArray& answer) {
        if (!parser_) return MultistatusFailure{false, QStringLiteral("no memory for the XML reader")};
        XML_Parser parser = parser_.get();
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &ResponseReader::onStart, &ResponseReader::onEnd);
        XML_SetCharacterDataHandler(parser, &ResponseReader::onText);
        XML_SetEntityDeclHandler(parser, &ResponseReader::onEntityDeclared);
        XML_SetSkippedEntityHandler(parser, &ResponseReader::onEntitySkipped);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

        // In pieces: expat copies what it is given into a buffer of its own, which for a whole
        // listing would be tens of MiB of fresh memory.
        constexpr qsizetype kPiece = 64 * 1024;
        qsizetype offset = 0;
        // The body runs once even for an empty answer, so expat learns that the input is over and
        // reports that it found no element.
        do {
            const qsizetype piece = std::min(kPiece, answer.size() - offset);
            const bool last = offset + piece == answer.size();
            if (XML_Parse(parser, answer.constData() + offset, int(piece), last) != XML_STATUS_OK) break;
            offset += piece;
        } while (offset < answer.size());

        // Stopping the parser makes XML_Parse fail too, so the reader's own result is looked at
        // first; otherwise a stop asked for by the caller would come out as an error.
        if (done_) return failure_;
        const XML_Error error = XML_GetErrorCode(parser);
        if (error == XML_ERROR_NONE) return std::nullopt;
        const QString where = QStringLiteral(" (line %1, column %2)")
                                  .arg(XML_GetCurrentLineNumber(parser))
                                  .arg(XML_GetCurrentColumnNumber(parser));
        // The stack is empty here only when the multistatus element never began, since its end
        // sets done_, which is handled above.
        if (levels_.empty()) return MultistatusFailure{true, QString::fromUtf8(XML_ErrorString(error)) + where};
        if (error == XML_ERROR_NO_ELEMENTS || error == XML_ERROR_UNCLOSED_TOKEN || error == XML_ERROR_PARTIAL_CHAR)
            return MultistatusFailure{false, QStringLiteral("it ends before its elements are closed") + where};
        return MultistatusFailure{false, QString::fromUtf8(XML_ErrorString(error)) + where};
    }

private:
    static ResponseReader& of(void* self) { return *static_cast<ResponseReader*>(self); }

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char**) { of(self).start(davLocalName(name)); }
    static void XMLCALL onEnd(void* self, const XML_Char*) { of(self).end(); }
    static void XMLCALL onText(void* self, const XML_Char* text, int length) {
        ResponseReader& reader = of(self);
        // Expat may deliver one text in several calls, so the bytes are appended here and decoded
        // from UTF-8 once the element ends.
        if (reader.text_ != TextOf::nothing && !reader.done_) reader.textRead_.append(text, std::size_t(length));
    }
    static void XMLCALL onEntityDeclared(void* self, const XML_Char* name, int, const XML_Char*, int, const XML_Char*,
                                         const XML_Char*, const XML_Char*, const XML_Char*) {
        of(self).refuse(QStringLiteral("it declares the entity \"%1\"").arg(QString::fromUtf8(name)));
    }
    static void XMLCALL onEntitySkipped(void* self, const XML_Char* name, int) {
        of(self).refuse(QStringLiteral("it refers to the entity \"%1\" that it does not declare").arg(QString::fromUtf8(name)));
    }

    void start(std::string_view dav) {
        // Expat may still make some calls after a stop, such as the end of an empty element, so
        // the flag is checked first.
        if (done_) return;
        if (skipped_ > 0) {
            ++skipped_;
            return;
        }
        if (text_ != TextOf::nothing) {
            refuse(QStringLiteral("its element %1 holds an element where only text belongs").arg(QLatin1StringView(elementName(text_))));
            return;
        }
        if (levels_.empty()) {
            if (dav != "multistatus") return finish(MultistatusFailure{true, QString()});
            levels_.push_back(Level::multistatus);
            return;
        }
        switch (levels_.back()) {
        case Level::multistatus:
            if (dav != "response") return skip();
            response_ = ListedResponse();
            return levels_.push_back(Level::response);
        case Level::response:
            if (dav == "href") return readText(TextOf::href);
            if (dav != "propstat") return skip();
            propstat_ = ListedProperties();
            return levels_.push_back(Level::propstat);
        case Level::propstat:
            if (dav == "status") return readText(TextOf::status);
            if (dav == "prop") return levels_.push_back(Level::prop);
            return skip();
        case Level::prop:
            if (dav == "resourcetype") return levels_.push_back(Level::resourcetype);
            if (dav == "getcontenttype") return readText(TextOf::contentType);
            if (dav == "getcontentlength") return readText(TextOf::contentLength);
            if (dav == "getlastmodified") return readText(TextOf::lastModified);
            return skip();
        case Level::resourcetype:
            // The collection element is passed over once noted, so its end tag lowers the counter
            // instead of popping a level.
            if (dav == "collection") propstat_.collection = true;
            return skip();
        }
    }

    void end() {
        if (done_) return;
        if (skipped_ > 0) {
            --skipped_;
            return;
        }
        if (text_ != TextOf::nothing) return endText();
        const Level level = levels_.back();
        levels_.pop_back();
        switch (level) {
        case Level::multistatus: return finish(std::nullopt);
        case Level::response:
            // The moved-from response is replaced by a fresh one when the next response starts.
            if (!each_(std::move(response_))) finish(std::nullopt);
            return;
        // Merged only when the set closes, because its status may come after its properties.
        case Level::propstat: return merge(response_.properties, propstat_);
        case Level::prop:
        case Level::resourcetype: return;
        }
    }

    // Counts the element just opened: a child raises the counter to 2, the child's end lowers it
    // to 1, and the element's own end brings it back to 0.
    void skip() { skipped_ = 1; }

    void readText(TextOf text) {
        text_ = text;
        textRead_.clear();
    }

    void endText() {
        const TextOf text = std::exchange(text_, TextOf::nothing);
        if (text == TextOf::status) {
            propstat_.ok = isStatus200(textRead_);
            return;
        }
        const QString value = QString::fromUtf8(textRead_);
        switch (text) {
        case TextOf::href: response_.href = value.trimmed(); return;
        case TextOf::contentType: propstat_.contentType = value.trimmed(); return;
        // Text that is no number gives 0, the same as a size never sent, and merge() then does not
        // copy it.
        case TextOf::contentLength: propstat_.size = value.trimmed().toLongLong(); return;
        case TextOf::lastModified: propstat_.modified = modificationTime(value, currentYear_); return;
        case TextOf::status:
        case TextOf::nothing: return;
        }
    }

    void refuse(const QString& reason) {
        // The first result stands: a callback that still arrives after a stop cannot replace it.
        if (!done_) finish(MultistatusFailure{false, reason});
    }

    void finish(std::optional<MultistatusFailure> failure) {
        done_ = true;
        failure_ = std::move(failure);
        // XML_FALSE ends the parse for good instead of pausing it, so XML_Parse returns an error
        // and the loop in read() breaks.
        XML_StopParser(parser_.get(), XML_FALSE);
    }

    Parser parser_;
    const int currentYear_;
    // Only a reference, so the caller's function must outlive the reader;
    // readMultistatusResponses() builds and uses the reader within one expression.
    const std::function<bool(ListedResponse&&)>& each_;
    std::vector<Level> levels_;
    int skipped_ = 0;  // the depth inside an element that is not read
    TextOf text_ = TextOf::nothing;
    std::string textRead_;
    ListedResponse response_;
    ListedProperties propstat_;
    bool done_ = false;
    std::optional<MultistatusFailure> failure_;
};

}  // namespace

std::optional<MultistatusFailure> readMultistatusResponses(const QByteArray& answer, int currentYear,
                                                           const std::function<bool(ListedResponse&&)>& each) {
    return ResponseReader(currentYear, each).read(answer);
}

}  // namespace qm
