// Article operations whose handlers are not built yet: each answers the empty
// text. Remove an operation from here when its own file implements it.
#include "app/vorelan_server_unit.h"

namespace vorelan {

// Statistics, scans and stock.
std::string TArticles_Form::UpdateStatsArticles(const std::string&) { return ""; }
std::string TArticles_Form::BuildStatsArticles() { return ""; }
std::string TArticles_Form::ScanArticle(const std::string&, bool) { return ""; }
std::string TArticles_Form::BuildStockArticles() { return ""; }
std::string TArticles_Form::ReaffecterArticle(const std::string&) { return ""; }

// Maintenance buttons.
void TArticles_Form::CheckBaseAndCorrige_ButtonClick() {}
void TArticles_Form::Button3Click() {}
void TArticles_Form::Button4Click() {}
void TArticles_Form::Button1Click() {}

}  // namespace vorelan
