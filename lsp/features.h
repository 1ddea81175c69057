// The answers on a document: hover, definition, references, symbols, completion, fixes.
#pragma once

#include "lsp/sources.h"

namespace klsp {

// What every answer looks at: the document, the run that read it (null
// when there is none) and the texts of the run's files.
struct View {
    const Document& doc;
    const Analysis* run;
    Sources& sources;
};

Json hover(const View& v, Position at);
Json definition(const View& v, Position at);
Json references(const View& v, Position at, bool with_declaration);
Json document_symbols(const View& v);
Json completion(const View& v, Position at);
Json code_actions(const View& v, const Json& range, const Json& diagnostics);

}   // namespace klsp
