// The catalogue file writer.
#include "store/lxmldb_writer.h"

#include <string>

#include "base/latomic_file.h"

namespace vorelan {

namespace {

constexpr std::string_view kEol = "\r\n";

void AppendCharRef(std::string& out, unsigned char c) {
  out += "&#";
  out += std::to_string(c);
  out += ';';
}

bool IsXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsTextNode(pugi::xml_node n) {
  return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// A version is written back only when it looks like one ("1.0", "1.1").
std::string DeclaredVersion(pugi::xml_node decl) {
  const std::string version = decl ? decl.attribute("version").value() : "";
  if (version.empty() || version.find_first_not_of("0123456789.") != std::string::npos)
    return "1.0";
  return version;
}

void WriteIndent(TXMLOutput& out, int depth) {
  static const std::string spaces(64, ' ');
  for (size_t left = static_cast<size_t>(depth) * 2; left > 0;) {
    const size_t n = left < spaces.size() ? left : spaces.size();
    out.Write(std::string_view(spaces).substr(0, n));
    left -= n;
  }
}

// Most values need no escape: write those without building a copy.
void WriteText(TXMLOutput& out, std::string_view text) {
  bool plain = !text.empty() && !IsXMLSpace(text.front());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    plain = plain && ch != '&' && ch != '<' && ch != '>' && c >= 0x20 && c != 0x7F;
  }
  if (plain) {
    out.Write(text);
  } else {
    out.Write(EscapeXMLText(text));
  }
}

void WriteStartTag(TXMLOutput& out, pugi::xml_node n) {
  std::string tag = "<";
  tag += n.name();
  for (pugi::xml_attribute a : n.attributes()) {
    tag += ' ';
    tag += a.name();
    tag += "=\"";
    tag += EscapeXMLAttribute(a.value());
    tag += '"';
  }
  out.Write(tag);
}

void WriteEndTag(TXMLOutput& out, pugi::xml_node n) {
  out.Write("</");
  out.Write(n.name());
  out.Write(">");
}

void WriteComment(TXMLOutput& out, pugi::xml_node n) {
  out.Write("<!--");
  out.Write(n.value());
  out.Write("-->");
}

// Children written on the same line as their parent: used for any element
// holding text, so that no indentation is ever added to a value.
void WriteInline(TXMLOutput& out, pugi::xml_node n) {
  for (pugi::xml_node c : n.children()) {
    if (IsTextNode(c)) {
      WriteText(out, c.value());
    } else if (c.type() == pugi::node_comment) {
      WriteComment(out, c);
    } else if (c.type() == pugi::node_element) {
      WriteStartTag(out, c);
      if (!c.first_child()) {
        out.Write("/>");
      } else {
        out.Write(">");
        WriteInline(out, c);
        WriteEndTag(out, c);
      }
    }
  }
}

void WriteElement(TXMLOutput& out, pugi::xml_node n, int depth) {
  WriteIndent(out, depth);
  WriteStartTag(out, n);
  if (!n.first_child()) {
    out.Write("/>");
    out.Write(kEol);
    return;
  }
  bool holdsText = false;
  for (pugi::xml_node c : n.children()) holdsText = holdsText || IsTextNode(c);
  if (holdsText) {
    out.Write(">");
    WriteInline(out, n);
    WriteEndTag(out, n);
    out.Write(kEol);
    return;
  }
  out.Write(">");
  out.Write(kEol);
  for (pugi::xml_node c : n.children()) {
    if (c.type() == pugi::node_element) {
      WriteElement(out, c, depth + 1);
    } else if (c.type() == pugi::node_comment) {
      WriteIndent(out, depth + 1);
      WriteComment(out, c);
      out.Write(kEol);
    }
  }
  WriteIndent(out, depth);
  WriteEndTag(out, n);
  out.Write(kEol);
}

// The serializer's bytes into an atomic replacement of the file.
class TAtomicOutput : public TXMLOutput {
 public:
  explicit TAtomicOutput(TAtomicFileWriter& AFile) : fFile(AFile) {}
  void Write(std::string_view Bytes) override { fFile.Write(Bytes); }

 private:
  TAtomicFileWriter& fFile;
};

}  // namespace

std::string EscapeXMLText(std::string_view AText) {
  std::string out;
  out.reserve(AText.size());
  // A text made only of white space would be dropped by the reader: write it
  // as character references so it survives.
  bool onlySpace = !AText.empty();
  for (char c : AText) onlySpace = onlySpace && IsXMLSpace(c);
  for (char ch : AText) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '&') {
      out += "&amp;";
    } else if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else if ((c < 0x20 && ch != '\t') || c == 0x7F || (onlySpace && IsXMLSpace(ch))) {
      AppendCharRef(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string EscapeXMLAttribute(std::string_view AValue) {
  std::string out;
  out.reserve(AValue.size());
  for (char ch : AValue) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '&') {
      out += "&amp;";
    } else if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else if (ch == '"') {
      out += "&quot;";
    } else if (c < 0x20 || c == 0x7F) {  // tabs and line ends too: readers turn them into spaces
      AppendCharRef(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

void WriteCatalogueXML(const pugi::xml_document& ADoc, TXMLOutput& AOut) {
  pugi::xml_node decl;
  for (pugi::xml_node c : ADoc.children()) {
    if (c.type() == pugi::node_declaration) decl = c;
  }
  std::string line = "<?xml version=\"" + DeclaredVersion(decl) + "\" encoding=\"utf-8\"";
  const std::string standalone = decl ? decl.attribute("standalone").value() : "";
  if (standalone == "yes" || standalone == "no") line += " standalone=\"" + standalone + "\"";
  line += "?>";
  AOut.Write(line);
  AOut.Write(kEol);
  for (pugi::xml_node c : ADoc.children()) {
    if (c.type() == pugi::node_element) {
      WriteElement(AOut, c, 0);
    } else if (c.type() == pugi::node_comment) {
      WriteComment(AOut, c);
      AOut.Write(kEol);
    }
  }
}

std::string CatalogueXMLToString(const pugi::xml_document& ADoc) {
  TXMLStringOutput out;
  WriteCatalogueXML(ADoc, out);
  return out.Text();
}

bool SaveCatalogueFile(const pugi::xml_document& ADoc, const std::string& AFileName,
                       std::string& Reason) {
  TAtomicFileWriter file;
  if (!file.Open(AFileName, Reason)) return false;
  TAtomicOutput out(file);
  WriteCatalogueXML(ADoc, out);
  return file.Commit(Reason);
}

}  // namespace vorelan
