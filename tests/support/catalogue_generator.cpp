// The fixed-seed catalogue generator.
#include "tests/support/catalogue_generator.h"

#include <cstdio>
#include <functional>
#include <random>

namespace vorelan::testing {

namespace {

// Builds catalogue XML for tests from a seed and an article count. TCatalogueGenerator's Text and
// WriteFile both run Generate, which hands the document piece by piece to a callback, so both get
// the same content. Random values come from one TDraw passed along by reference; each draw
// advances it, so adding or removing one changes the values drawn after it. Codes depend on the
// article's index alone, which lets Codes list them without generating anything. ArticleText and
// CatalogueText assemble small catalogues from given pieces instead.
constexpr const char* kEol = "\r\n";

// The length of each list is the modulus of its draw, so adding an entry changes what existing
// seeds pick from it.
const char* const kNames[] = {
    "DOLIPRANE",    "EFFERALGAN", "SPASFON",  "SMECTA",        "GAVISCON",    "VOLTARENE",
    "BIAFINE",      "HEXTRIL",    "MAALOX",   "STREPSILS",     "ISOBETADINE", "ELUDRIL",
    "DAFALGAN",     "ADVIL",      "NUROFEN",  "HUMEX",         "MOTILIUM",    "IMODIUM",
    "FERVEX",       "RHINADVIL",  "ARNICAN",  "MERCUROCHROME", "BEPANTHEN",   "OPTIBAC",
    "ULTRA-LEVURE", "CICALFATE",  "SUPRADYN", "MAGNE B6",      "BERROCCA",
};
const char* const kForms[] = {"CPR",     "GELULE",  "SACHET", "SIROP", "GEL",   "CREME",
                              "COLLYRE", "SOL BUV", "SUPPO",  "PDRE",  "SPRAY", "PASTILLE"};
// The empty last entry stands for a product without a dose; Article then leaves out the separating
// space too.
const char* const kDoses[] = {"100MG", "200MG", "500MG", "1000MG", "1G",      "2%",
                              "5ML",   "10MG",  "25MG",  "0,1%",   "50MG/ML", ""};
const char* const kPacks[] = {"B/8",      "B/10",  "B/16", "B/20",     "B/30",
                              "FL/125ML", "T/50G", "B/12", "FL/200ML", "B/6"};

// std::mt19937 is specified exactly; the distributions are not, so values
// are drawn with plain modulo to stay the same on every library.
class TDraw {
 public:
  explicit TDraw(uint32_t seed) : fRng(seed) {}
  // Gives 0 to n - 1; n must not be 0, as that would divide by zero.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(fRng() % n); }
  template <size_t N>
  const char* Pick(const char* const (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::mt19937 fRng;
};

// Fills from the right and keeps exactly `width` digits: 5 in width 2 gives "05", and 123 in width
// 2 loses its top digit and gives "23".
std::string Digits(uint64_t value, int width) {
  std::string s(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10)
    s[static_cast<size_t>(i)] = char('0' + value % 10);
  return s;
}

// A code the server takes for a CIP13: its last digit is the sum of each
// of the twelve before it times its place plus one, modulo 11, then 10.
std::string Cip13(uint64_t body7) {
  const std::string twelve = "34009" + Digits(body7, 7);
  int sum = 0;
  // For body 12345 the twelve digits are 340090012345, weighted 2 to 13. The sum is 247, which
  // leaves 5 modulo 11, so the code is 3400900123455.
  for (size_t k = 0; k < twelve.size(); ++k) sum += (twelve[k] - '0') * static_cast<int>(k + 2);
  // A remainder of 10 becomes 0, keeping the check to one digit.
  return twelve + static_cast<char>('0' + sum % 11 % 10);
}

// The i-th code; 7919 is prime to 10^7, so codes never repeat.
std::string CodeOf(int i) { return Cip13((static_cast<uint64_t>(i) * 7919 + 12345) % 10000000); }

// Hundredths with a decimal comma: 1205 gives "12,05". The coefficient uses it as well, 150 giving
// "1,50".
std::string Price(uint32_t cents) {
  return std::to_string(cents / 100) + "," + Digits(cents % 100, 2);
}

// The text goes in unescaped, so a caller whose text may hold markup characters must pass it
// through EscapeText first.
std::string Leaf(int depth, const char* name, const std::string& text) {
  return std::string(static_cast<size_t>(depth) * 2, ' ') + "<" + name + ">" + text + "</" + name +
         ">" + kEol;
}

// Works on one source character at a time, so the ampersands it writes are not escaped again.
// Quotes stay as they are, which suits element text but not attribute values.
std::string EscapeText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

std::string Article(TDraw& d, int i) {
  const std::string code = CodeOf(i);
  std::string designation = std::string(d.Pick(kNames)) + " ";
  const std::string dose = d.Pick(kDoses);
  if (!dose.empty()) designation += dose + " ";
  designation += std::string(d.Pick(kForms)) + " " + d.Pick(kPacks);
  // About one article in forty carries an ampersand, so that readers of the catalogue meet an
  // escaped character.
  if (d.Below(40) == 0) designation += " & ETUI";
  const uint32_t achat = 50 + d.Below(4950);
  const uint32_t coeffHundredths = 120 + d.Below(80);
  // Whole cents, rounded down: 333 at 150 hundredths gives 499. The largest product, 4999 * 199,
  // fits easily in 32 bits.
  const uint32_t vente = achat * coeffHundredths / 100;
  std::string barcodes = "-";
  // Zero, one or two barcodes, joined by "-"; a lone "-" means there are none.
  if (const uint32_t n = d.Below(3); n > 0) {
    barcodes.clear();
    for (uint32_t b = 0; b < n; ++b) {
      const std::string twelve = "376" + Digits(d.Below(1000000000), 9);
      barcodes += (b ? "-" : "") + twelve + Ean13CheckDigit(twelve);
    }
  }
  // Each shorter period is drawn from 0 up to the longer one, so month <= six <= year holds. A
  // zero skips the draws below it, so articles do not all use the same number of draws.
  const uint32_t year = d.Below(400);
  const uint32_t six = year ? d.Below(year + 1) : 0;
  const uint32_t month = six ? d.Below(six + 1) : 0;

  std::string s = "    <article code=\"" + code + "\">" + kEol;
  s += Leaf(3, "code", code);
  s += Leaf(3, "designation", EscapeText(designation));
  s += Leaf(3, "prix_achat", Price(achat));
  s += Leaf(3, "prix_vente", Price(vente));
  s += Leaf(3, "coeff", Price(coeffHundredths));
  s += Leaf(3, "poids", std::to_string(5 + d.Below(995)));  // grams
  s += Leaf(3, "code_barre", barcodes);
  s += std::string("      <stats>") + kEol;
  // Adding to the year's figure keeps this total from falling below it.
  s += Leaf(4, "nb_fact", std::to_string(year + d.Below(50)));
  s += Leaf(4, "depuis_un_an", std::to_string(year));
  s += Leaf(4, "depuis_six_mois", std::to_string(six));
  s += Leaf(4, "depuis_un_mois", std::to_string(month));
  s += Leaf(4, "en_stock", d.Below(3) ? "oui" : "non");
  // Days stop at 28, so the date exists in every month.
  s += Leaf(4, "date_dernier_scan",
            Digits(1 + d.Below(28), 2) + "/" + Digits(1 + d.Below(12), 2) + "/" +
                std::to_string(2019 + d.Below(6)));
  s += std::string("      </stats>") + kEol;
  s += Leaf(3, "cip13", code);
  s += std::string("    </article>") + kEol;
  return s;
}

// The count does not influence the draws, so with one seed a longer catalogue starts with the same
// articles as a shorter one.
void Generate(uint32_t seed, int count, const std::function<void(const std::string&)>& out) {
  TDraw d(seed);
  out(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kEol + "<catalogue>" + kEol);
  if (count <= 0) {
    out(std::string("  <articles/>") + kEol);
  } else {
    out(std::string("  <articles>") + kEol);
    for (int i = 0; i < count; ++i) out(Article(d, i));
    out(std::string("  </articles>") + kEol);
  }
  out(std::string("</catalogue>") + kEol);
}

}  // namespace

// Weights alternate 1 and 3 from the left, and the digit fills the sum up to a multiple of ten:
// 376000000001 sums to 33 and gives 7. The outer modulo turns 10 into 0. The input must be digits;
// those past the twelfth are ignored.
char Ean13CheckDigit(const std::string& TwelveDigits) {
  int sum = 0;
  for (size_t i = 0; i < TwelveDigits.size() && i < 12; ++i) {
    sum += (TwelveDigits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string TCatalogueGenerator::Text(int ArticleCount) const {
  std::string text;
  Generate(fSeed, ArticleCount, [&](const std::string& part) { text += part; });
  return text;
}

bool TCatalogueGenerator::WriteFile(const std::string& FileName, int ArticleCount) const {
  // Binary mode, so that the line ends are written exactly as generated.
  FILE* f = std::fopen(FileName.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  Generate(fSeed, ArticleCount, [&](const std::string& part) {
    // After the first short write the && skips the remaining ones, though generation runs to its
    // end.
    ok = ok && std::fwrite(part.data(), 1, part.size(), f) == part.size();
  });
  // fclose comes first so that the file is closed even after a failed write; its result counts
  // because buffered data may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

// In the order of the articles in the catalogue, whatever the seed; a count of zero or less gives
// an empty list.
std::vector<std::string> TCatalogueGenerator::Codes(int ArticleCount) const {
  std::vector<std::string> codes;
  for (int i = 0; i < ArticleCount; ++i) codes.push_back(CodeOf(i));
  return codes;
}

// Inner is inserted as raw XML and Code is not escaped, so both must already be well formed.
std::string ArticleText(const std::string& Code, const std::string& Inner) {
  return "<article code=\"" + Code + "\"><code>" + Code + "</code>" + Inner + "</article>";
}

std::string CatalogueText(const std::vector<std::string>& Articles) {
  std::string xml = "<catalogue><articles>";
  for (const std::string& article : Articles) xml += article;
  return xml + "</articles></catalogue>";
}

}  // namespace vorelan::testing
