// Hover, definitions, references, symbols, completion and code actions.
#include "lsp/features.h"

namespace klsp {

Json hover(const View&, Position) { return nullptr; }
Json definition(const View&, Position) { return nullptr; }
Json references(const View&, Position, bool) { return Json::array(); }
Json document_symbols(const View&) { return Json::array(); }
Json completion(const View&, Position) { return Json::array(); }
Json code_actions(const View&, const Json&, const Json&) { return Json::array(); }

}   // namespace klsp
