// The catalogue file writer: our own serializer over the pugixml document,
// writing the fixed layout the catalogue check and the other tools read line
// by line, and the safe replacement of the file on disk.
//
// Layout: the XML declaration (version as read, encoding "utf-8", standalone
// only when the file read had it), CR LF line ends, two spaces of indent per
// level, an element holding text on one line, an element without children as
// one empty-element tag, attributes in double quotes, comments on a line of
// their own. Markup characters are escaped, and so are the control
// characters (CR and LF included) that a reader would otherwise normalise, so
// every value reads back exactly as it was written.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace vorelan {

// Where the serializer's bytes go.
class TXMLOutput {
 public:
  virtual ~TXMLOutput() = default;
  virtual void Write(std::string_view Bytes) = 0;
};

class TXMLStringOutput : public TXMLOutput {
 public:
  void Write(std::string_view Bytes) override { fText.append(Bytes); }
  const std::string& Text() const { return fText; }

 private:
  std::string fText;
};

// Writes the whole document in the catalogue layout.
void WriteCatalogueXML(const pugi::xml_document& ADoc, TXMLOutput& AOut);
std::string CatalogueXMLToString(const pugi::xml_document& ADoc);

// Text and attribute escaping of the layout, exposed for tests and tools.
std::string EscapeXMLText(std::string_view AText);
std::string EscapeXMLAttribute(std::string_view AValue);

// Replaces AFileName with the document, never leaving a partial file (see
// base/latomic_file.h). On failure the previous file is left as it was and
// Reason says what failed.
bool SaveCatalogueFile(const pugi::xml_document& ADoc, const std::string& AFileName,
                       std::string& Reason);

}  // namespace vorelan
