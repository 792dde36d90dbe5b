// The readers of a unit's description files: device.xml (the components),
// groups.xml (the parameter groups) and pview.xml (the parameter view, from
// which groups.xml is written while it is read). The unit's files are read
// without document type declarations, so no external DTD or entity is ever
// loaded and no entity expanded; nesting and text are bounded.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <string>

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "ZR2LOGC.h"
#include "ZR32.h"

using namespace xercesc;

namespace {

// The deepest nesting a description file may have.
constexpr int kMaxDepth = 40;
// The namespace of the unit's own attributes in the groups.xml we write.
constexpr const char* kGroupsNamespace = "urn:zrm:zr2";

// UTF-16 text of the XML library as 8-bit text: U+0000..U+00FF become the
// bytes of the same value, anything above a '?'; at most 999 characters.
std::string ConvertXmlText(const XMLCh* text) {
    // A null pointer gives an empty text, so the callers cannot tell an absent value from an empty
    // one. U+00E9 becomes the single byte 0xE9, which is why the groups.xml written from these
    // texts is declared iso-8859-1.
    std::string out;
    if (!text) return out;
    for (; *text && out.size() < 999; ++text) out += *text <= 0xFF ? static_cast<char>(*text) : '?';
    return out;
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    // The search goes on one past the match, so the "&" at the front of an inserted "&amp;" is not
    // matched again and the loop ends.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) s.replace(at, what.size(), with);
}

// The stop of a document that the collector does not read.
struct Refused {};

// One object serves as content, error and lexical handler of a parse, and the three readers below
// derive from it. It adds the depth count, the trace of XML errors and the way to the job's
// component model. A derived class calls Enter and Leave in pairs and ResetDepth at the start of a
// document.
class BoundedHandler : public DefaultHandler {
public:
    explicit BoundedHandler(ZR2MsgServer* job, const char* name) : m_job(job), m_name(name) {}
    // A document type declaration is never read: it could name external files or define entities.
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override { throw Refused{}; }
    void warning(const SAXParseException& e) override { Report("warning Error at file 3", e); }
    void error(const SAXParseException& e) override { Report("Fatal Error at file 1", e); }
    // DefaultHandler would throw the exception from here. Tracing it instead lets parse() return
    // normally, so the failure reaches the caller through the reader's error count.
    void fatalError(const SAXParseException& e) override { Report("Fatal Error at file  2", e); }

protected:
    void Enter() {
        // The 40th nested element still passes, the 41st throws. The throw leaves the count where
        // it was, since no Leave follows, so the next document has to reset it.
        if (++m_depth > kMaxDepth) throw Refused{};
    }
    void Leave() { --m_depth; }
    void ResetDepth() { m_depth = 0; }
    CompContainer& Model() { return m_job->Components(); }
    ZR2MsgServer* m_job;

private:
    void Report(const char* what, const SAXParseException& e) {
        ZRTrace("%s %s %s %s", m_name, what, ConvertXmlText(e.getSystemId()).c_str(),
                ConvertXmlText(e.getMessage()).c_str());
    }
    const char* m_name;
    int m_depth = 0;
};

// The name is taken as it is written, prefix included. The readers therefore compare with
// "zr2:name" and the like, and a file that binds another prefix to the same namespace would not
// match.
std::string Attr(const Attributes& a, XMLSize_t i) { return ConvertXmlText(a.getQName(i)); }
std::string Value(const Attributes& a, XMLSize_t i) { return ConvertXmlText(a.getValue(i)); }

// ---------------------------------------------------------------- device.xml

class xmlParserDeviceFile : public BoundedHandler {
public:
    explicit xmlParserDeviceFile(ZR2MsgServer* job) : BoundedHandler(job, "\nDevice") {}
    // Just the depth is reset here. Components are appended to the model, so an earlier list has
    // to be emptied before the file is read; FetchDeviceDescription calls ClearComponents for
    // that.
    void startDocument() override { ResetDepth(); }
    void startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                      const Attributes& attrs) override {
        Enter();
        // A fresh record keeps the attributes of the COMP before from showing up in one that lacks
        // them.
        m_current = DeviceComponent{};
        if (ConvertXmlText(localname) != "COMP") return;
        for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
            const std::string n = Attr(attrs, i);
            if (n == "name") m_current.name = Value(attrs, i);
            if (n == "className") m_current.className = Value(attrs, i);
            // Text that does not start with a number gives 0, and trailing characters are ignored:
            // "12x" is read as 12.
            if (n == "cid") m_current.cid = static_cast<int32_t>(std::strtol(Value(attrs, i).c_str(), nullptr, 10));
        }
    }
    void endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const) override {
        Leave();
        if (ConvertXmlText(localname) == "COMP") Model().components.push_back(m_current);
    }

private:
    DeviceComponent m_current;
};

// ---------------------------------------------------------------- groups.xml

class xmlParserGroupFile : public BoundedHandler {
public:
    explicit xmlParserGroupFile(ZR2MsgServer* job) : BoundedHandler(job, "\nGroup") {}
    // The handler is used again for later files, so leftovers of a document that broke off are
    // dropped here. The model's groups are replaced as a whole, not added to.
    void startDocument() override {
        ResetDepth();
        m_parameter.text.clear();
        m_group.name.clear();
        m_group.parameters.clear();
        Model().groups.clear();
    }
    void startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                      const Attributes& attrs) override {
        Enter();
        const std::string element = ConvertXmlText(localname);
        if (element == "groupname") {
            for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
                const std::string n = Attr(attrs, i);
                // A group with groupsdisable "all" loses its name, and the missing name is what
                // switches it off: the attributes of its parameters are skipped and endElement
                // does not store it. The break keeps a zr2:name further on from bringing it back.
                if (n == "zr2:groupsdisable" && Value(attrs, i) == "all") {
                    m_group.name.clear();
                    m_group.parameters.clear();
                    break;
                }
                if (n == "zr2:name") m_group.name = Value(attrs, i);
            }
        } else if (element == "parameter") {
            // Parameters count only inside a named group. The attributes are taken in the order
            // they stand, and dbid and address are accepted only once a text is known, so
            // zr2:parametertext has to come first; xmlParserHandler writes it in that position.
            for (XMLSize_t i = 0; i < attrs.getLength() && !m_group.name.empty(); ++i) {
                const std::string n = Attr(attrs, i);
                if (n == "zr2:parametertext") m_parameter.text = Value(attrs, i);
                if (n == "zr2:dbid" && !m_parameter.text.empty()) m_parameter.dbid = Value(attrs, i);
                if (n == "zr2:address" && !m_parameter.text.empty()) m_parameter.address = Value(attrs, i);
            }
        }
    }
    void endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const) override {
        Leave();
        const std::string element = ConvertXmlText(localname);
        if (element == "parameter") {
            if (!m_group.name.empty() || !m_parameter.text.empty()) m_group.parameters.push_back(m_parameter);
            m_parameter.text.clear();
        } else if (element == "groupname") {
            // A group is stored at its end, when its parameters are complete, and one without a
            // name is dropped. The clearing that follows keeps the next group from inheriting its
            // parameters.
            if (!m_group.name.empty()) Model().groups.push_back(m_group);
            m_group.parameters.clear();
            m_group.name.clear();
            m_parameter.text.clear();
        }
    }

private:
    GroupParameter m_parameter;
    ParameterGroup m_group;
};

// ---------------------------------------------------------------- pview.xml -> groups.xml

class xmlParserHandler : public BoundedHandler {
public:
    // Turns the page markup of pview.xml into the flat groups.xml while the events arrive. A
    // heading opens a groupname element, the text of a span starts a parameter tag that stays
    // unfinished, and the input after it adds its attributes and ends the tag. In a section, the
    // heading "Heat", the span "Temp" and an input with zr2:dbid "7" give a group named Heat
    // holding one parameter with the text Temp and the dbid 7.
    explicit xmlParserHandler(ZR2MsgServer* job) : BoundedHandler(job, "Pview") {}
    ~xmlParserHandler() override { Close(); }

    void startDocument() override {
        // Every document starts at the top, whether or not groups.xml can be
        // written and however the document before it ended (refused for its
        // depth, cut short by an XML error).
        ResetDepth();
        m_level = 0;
        m_stack[0] = "root";
        m_text.clear();
        m_parameterOpen = m_groupOpen = false;
        m_pendingDisable.clear();
        Close();
        const std::string path = m_job->Uploading().GetFolder() + "/groups.xml";
        // The folder must have been set in the job's upload data before the parse. If the file
        // cannot be opened, m_out stays null, the writes are dropped and the document is still
        // read on.
        m_out = std::fopen(path.c_str(), "wb");
        if (!m_out) return;
        Write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n");
        Write("<groups xmlns:zr2=\"" + std::string(kGroupsNamespace) + "\">\r\n");
    }
    void endDocument() override {
        if (!m_out) return;
        // A tag may still be unfinished at the end of the page: the parameter has to be ended
        // before its group, and the group before the root.
        CloseParameter();
        CloseGroup();
        Write("</groups>\r\n");
        Close();
    }
    void startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                      const Attributes& attrs) override {
        Enter();
        // m_stack has 41 places, "root" at 0 and the elements at 1 to 40. This check keeps the
        // index inside it without relying on the count of the base class.
        if (m_level >= kMaxDepth) throw Refused{};
        ++m_level;
        const std::string& parent = m_stack[m_level - 1];
        if (parent.empty()) return;
        const std::string e = ConvertXmlText(localname);
        auto in = [&](std::initializer_list<const char*> names) {
            for (const char* n : names)
                if (parent == n) return true;
            return false;
        };
        // An element is accepted or not by the name recorded one level up: a td needs a tr, a tr a
        // table, and a table a form. servicetool is accepted under any recorded parent, so the
        // sections are found however the page wraps them.
        bool accepted = false;
        if (e == "html") accepted = parent == "root";
        else if (e == "head") accepted = parent == "html";
        else if (e == "body") accepted = parent != "html";
        else if (e == "servicetool") accepted = true;
        else if (e == "div") accepted = parent == "servicetool";
        else if (e == "dialog") accepted = parent == "div";
        else if (e == "form") accepted = in({"div", "dialog"});
        else if (e == "table") accepted = parent == "form";
        else if (e == "tr") accepted = parent == "table";
        else if (e == "td" || e == "th") accepted = parent == "tr";
        else if (e == "zr2:groupname" || e == "groupname") accepted = parent == "form";
        else if (e == "a" || e == "select" || e == "object" || e == "img" || e == "zr2:btn") accepted = in({"form", "td"});
        else if (e == "option") accepted = parent == "select";
        else if (e == "param") accepted = parent == "object";
        else if (e == "input") accepted = in({"form", "td"});
        else if (e == "span" || e == "p" || e == "h1" || e == "h2") accepted = in({"form", "td", "th"});
        if (!accepted) return;
        m_stack[m_level] = e;
        if (e == "div") SectionStart(attrs);
        if (e == "input" && parent == "td") ParameterAttributes(attrs);
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (length == 0) return;
        const std::string& here = m_stack[m_level];
        if (here == "span" || here == "h2" || here == "zr2:groupname" || here == "groupname") {
            // The parser does not promise a closing zero, which ConvertXmlText needs, so a
            // terminated copy is made first. One text can arrive in several pieces and is
            // therefore appended, with the 999 limit applied again to the sum.
            std::u16string piece(reinterpret_cast<const char16_t*>(chars), length);
            m_text += ConvertXmlText(reinterpret_cast<const XMLCh*>(piece.c_str()));
            if (m_text.size() > 999) m_text.resize(999);
        } else {
            m_text.clear();
        }
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname) override {
        Leave();
        const std::string q = ConvertXmlText(qname);
        if (q == "span") {
            // The tag is left without its end here, because the attributes that belong to this
            // text come from an input that follows. A previous parameter that got no input is
            // ended first.
            if (!m_text.empty() && m_groupOpen && m_enabled) {
                CloseParameter();
                Write("<parameter zr2:parametertext=\"" + EscapeXmlText(m_text) + "\"");
                m_parameterOpen = true;
            }
        } else if (q == "div") {
            CloseParameter();
            CloseGroup();
            m_pendingDisable.clear();
        } else if (q == "h2" || q == "zr2:groupname" || q == "groupname") {
            // A heading without text leaves the open group as it is. Otherwise it ends the group
            // before, and the pending attribute goes to this group alone, since it is cleared once
            // written.
            if (!m_text.empty()) {
                CloseParameter();
                CloseGroup();
                Write("<groupname zr2:name=\"" + EscapeXmlText(m_text) + "\"" + m_pendingDisable + ">\r\n");
                m_pendingDisable.clear();
                m_groupOpen = true;
            }
        } else if (q == "input") {
            if (m_groupOpen && m_enabled && m_parameterOpen) {
                Write("/>\r\n");
                m_parameterOpen = false;
            }
        }
        // Collected text belongs to the element that just ended. Without this, a heading "Heat"
        // followed directly by a span "Temp" would name the parameter "HeatTemp".
        m_text.clear();
        if (m_level > 0) --m_level;
        if (m_out) std::fflush(m_out);
    }

    static std::string EscapeXmlText(std::string s) {
        // The ampersand goes first. Later it would hit the entities just inserted and turn "&lt;"
        // into "&amp;lt;", which reads back as the wrong text.
        ReplaceAll(s, "&", "&amp;");
        ReplaceAll(s, "<", "&lt;");
        ReplaceAll(s, ">", "&gt;");
        ReplaceAll(s, "\"", "&quot;");
        ReplaceAll(s, "'", "&apos;");
        ReplaceAll(s, "%", "&#37;");
        return s;
    }

private:
    void Write(const std::string& s) {
        if (m_out) std::fwrite(s.data(), 1, s.size(), m_out);
    }
    void Close() {
        if (m_out) std::fclose(m_out);
        m_out = nullptr;
    }

public:
    // A document that was refused halfway leaves no groups.xml behind.
    void Abandon() {
        // Once endDocument has closed the file, m_out is null and the finished groups.xml stays
        // where it is.
        if (!m_out) return;
        Close();
        std::remove((m_job->Uploading().GetFolder() + "/groups.xml").c_str());
    }

private:
    void CloseParameter() {
        // The flags let both closing methods do nothing when nothing is open, so callers use them
        // without asking. The parameter goes before the group, or its tag would end outside it.
        if (!m_parameterOpen) return;
        Write("/>\r\n");
        m_parameterOpen = false;
    }
    void CloseGroup() {
        if (!m_groupOpen) return;
        Write(" </groupname>\r\n");
        m_groupOpen = false;
    }
    // Begins a section with no group open. A groupsdisable other than "all" is kept, escaped, for
    // the first heading. "all" is not written; it stops the section's parameters through
    // m_enabled, while the headings are still written as groups.
    void SectionStart(const Attributes& attrs) {
        m_enabled = true;
        m_groupOpen = m_parameterOpen = false;
        m_pendingDisable.clear();
        for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
            if (Attr(attrs, i) != "zr2:groupsdisable") continue;
            m_pendingDisable = " " + Attr(attrs, i) + "=\"" + EscapeXmlText(Value(attrs, i)) + "\"";
            if (Value(attrs, i) == "all") {
                m_pendingDisable.clear();
                m_enabled = false;
            }
        }
    }
    void ParameterAttributes(const Attributes& attrs) {
        if (!m_groupOpen || !m_enabled) return;
        static const char* const kCopied[] = {"zr2:dbid", "zr2:pmshow", "zr2:pmread", "zr2:read", "zr2:write",
                                              "zr2:pmwr", "type",       "value",      "zr2:lock"};
        for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
            const std::string n = Attr(attrs, i);
            // Values come from the unit: they are written as XML text.
            const std::string pair = n + "=\"" + EscapeXmlText(Value(attrs, i)) + "\"";
            // Without a span text no tag is open yet, so the first attribute starts one whatever
            // its name. The attributes after it, or all of them when a span opened the tag, are
            // copied only if listed above.
            if (!m_parameterOpen) {
                Write("<parameter " + pair);
                m_parameterOpen = true;
                continue;
            }
            for (const char* c : kCopied)
                if (n == c) Write(" " + pair);
        }
    }

    std::string m_stack[kMaxDepth + 1];
    int m_level = 0;
    std::string m_text;
    bool m_parameterOpen = false, m_groupOpen = false, m_enabled = false;
    std::string m_pendingDisable;
    FILE* m_out = nullptr;
};

}  // namespace

// The handlers live as long as the parser object and serve one file after another, which is why
// state is reset in their startDocument.
struct xmlParserClass::Handlers {
    explicit Handlers(ZR2MsgServer* job) : device(job), pview(job), group(job) {}
    xmlParserDeviceFile device;
    xmlParserHandler pview;
    xmlParserGroupFile group;
};

xmlParserClass::xmlParserClass(ZR2MsgServer* job) : m_job(job), m_handlers(std::make_unique<Handlers>(job)) {}
// Defined here because unique_ptr needs the complete Handlers type to delete it.
xmlParserClass::~xmlParserClass() = default;

// Returns 0 for a file read without errors, the reader's error count for faulty XML, 4 when a
// handler refused or parse threw, and 5 when the library does not start or the kind is unknown.
// What was read lands in the job's model or, for pview.xml, in groups.xml.
int32_t xmlParserClass::ParseDescriptionFile(const std::string& kind, const std::string& path) {
    // This call and the std::locale one below change the locale of the whole process, not just of
    // this parse, and it is not set back afterwards.
    std::setlocale(LC_ALL, "C");
    try {
        XMLPlatformUtils::Initialize();
    } catch (...) {
        return 5;
    }
    std::locale::global(std::locale::classic());
    SAX2XMLReader* reader = XMLReaderFactory::createXMLReader(XMLPlatformUtils::fgMemoryManager, nullptr);
    // The unit's files never need a document type: nothing outside the file is loaded.
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    DefaultHandler* handler = nullptr;
    if (kind == "device.xml") handler = &m_handlers->device;
    else if (kind == "pview.xml") handler = &m_handlers->pview;
    else if (kind == "groups.xml") handler = &m_handlers->group;
    int32_t result = 0;
    if (!handler) {
        result = 5;  // only the three kinds are read
    } else {
        reader->setContentHandler(handler);
        reader->setErrorHandler(handler);
        // startDTD belongs to the lexical handler interface: without this registration the refusal
        // of document types would not be reached.
        reader->setLexicalHandler(handler);
        try {
            reader->parse(path.c_str());
            result = static_cast<int32_t>(reader->getErrorCount());
        } catch (const Refused&) {
            ZRTrace("Description file refused: %s", path.c_str());
            result = 4;
        } catch (...) {
            result = 4;
        }
        if (result == 4) m_handlers->pview.Abandon();
    }
    // The reader has to go before Terminate, which takes down the memory manager it was created
    // with. One Terminate answers the Initialize above.
    delete reader;
    XMLPlatformUtils::Terminate();
    return result;
}
