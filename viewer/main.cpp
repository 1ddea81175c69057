// kelvo-view: formats as kelvo does and shows the pages that the printer
// would print, on the terminal, in HTML, in PDF or in PNG.
#include "viewer/options.h"
#include "viewer/preview.h"
#include "viewer/render.h"
#include "viewer/watch.h"

int main(int argc, char** argv)
{
    kv::Options o = kv::parse_options(argc, argv);
    if (o.watch) kv::watch(o);
    int status = kv::preview(o, false).status;
    kv::release_fonts();
    return status;
}
