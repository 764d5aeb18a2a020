// What the catalogue's loader checks beyond what pugixml refuses, so that a
// file that is not well-formed XML is refused at start-up instead of being
// loaded and silently rewritten at the next save:
//
// - references: only the five predefined entities and numeric character
//   references are known. pugixml would keep any other "&name;" as text,
//   which the writer would then save as "&amp;name;".
// - attributes: an element carrying the same attribute twice.
// - the top level: exactly one root element; after it only comments and
//   processing instructions (pugixml drops text there and keeps a second
//   root no path can reach).
// - depth: elements nested deeper than CONST_MAX_CATALOGUE_DEPTH levels. The
//   catalogue has five; the limit keeps every walk of a loaded document
//   shallow, whatever file was given.
//
// References are checked on the raw text first, which is cheap: when every
// "&" of the file starts a known reference, pugixml decodes them. Otherwise
// (an "&" that may stand in a comment or a CDATA section, or a text that is
// not in an ASCII-compatible encoding) the document is parsed with its
// references left as they are and the check decodes the text and attribute
// values itself, refusing an unknown reference where it counts.
//
// The check of the tree is one walk over the document, without recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/os/file_system.h"
#include "store/lxmldb_parsed_text.h"

namespace vorelan {

// The deepest nesting of elements a catalogue may have, the root being level 1.
inline constexpr int CONST_MAX_CATALOGUE_DEPTH = 256;

// Whether every "&" of the raw file text starts a reference this loader
// knows, so that the parse may decode them. False also for a text that is
// not in an ASCII-compatible encoding (UTF-16, UTF-32), where bytes are not
// characters.
bool RawReferencesAllKnown(const char* AText, size_t ASize);

// The reference at Text, which starts with "&" ("&amp;", "&#233;",
// "&#xE9;"), reading at most Size bytes: its length and the code point it
// stands for, or 0 when it is not one this loader knows.
size_t ReadReferenceAt(const char* Text, size_t Size, uint32_t& CodePoint);

// The parse the checks expect: comments and the declaration kept, the
// DOCTYPE kept as a node, text outside the root kept as nodes (so that it can
// be refused), whitespace-only text dropped and a leaf's text kept in its
// element. References are decoded by the parse only with ParseDecodes.
inline constexpr unsigned CatalogueParseOptions(bool ParseDecodes) {
  return (pugi::parse_default & ~pugi::parse_escapes) |
         (ParseDecodes ? unsigned(pugi::parse_escapes) : 0u) | pugi::parse_declaration |
         pugi::parse_comments | pugi::parse_doctype | pugi::parse_fragment |
         pugi::parse_embed_pcdata;
}

// The first fault found in a loaded document.
struct TLoadFault {
  // What is wrong, for the operator.
  std::string What;
  // Where, as a byte offset in the parsed text (-1 when unknown): the start
  // of the node, text or attribute value that holds the fault...
  std::ptrdiff_t Offset = -1;
  // ...and the bytes of that text or value before the fault, so that a
  // fault on a later line of a long text is placed on its own line.
  std::string Before;
};

// Where a byte offset of a file stands, for the operator: "ligne L, colonne
// C" (both from 1, columns in bytes), moved on by the bytes of Before (a text
// that starts there). The file is read again through Files; what cannot be
// read counts for nothing.
std::string PlaceInFile(TFileSystem& Files, const std::string& AFileName, std::ptrdiff_t Offset,
                        std::string_view Before = {});

// Checks ADoc, parsed with CatalogueParseOptions(ParseDecoded). When the
// parse did not decode the references, checks them and decodes them in
// place. False with the first fault; the document must then be dropped.
// Text, when given, is shown every node of the root's tree, in document
// order, so that a load walks its document once (see TParsedText).
bool CheckLoadedCatalogue(pugi::xml_document& ADoc, bool ParseDecoded, TLoadFault& Fault,
                          TParsedText* Text = nullptr);
// The same checks for the nodes below Top, which stands at TopLevel (the
// root is 1), parsed into a document already checked, references decoded.
bool CheckLoadedNodes(pugi::xml_node Top, int TopLevel, TLoadFault& Fault,
                      TParsedText* Text = nullptr);

}  // namespace vorelan
