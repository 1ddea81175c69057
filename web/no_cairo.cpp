// kelvo-view's PDF and PNG forms in the WebAssembly build, which has no
// cairo: each is refused at its first sheet, with the reason.
#include <memory>
#include <string>

#include "viewer/render.h"

namespace kv {

namespace {

class NoCairoRenderer : public SheetRenderer {
public:
    explicit NoCairoRenderer(const char* form) : form_(form) {}
    bool sheet(const Sheet&, int) override { return false; }
    std::string finish() override
    {
        return std::string("this build of kelvo-view draws no ") + form_ +
            " (it has no cairo); the forms html, text and terminal are here";
    }

private:
    const char* form_;
};

}  // namespace

std::unique_ptr<SheetRenderer> pdf_renderer(ByteSink&, const Paper&)
{
    return std::make_unique<NoCairoRenderer>("PDF");
}

std::unique_ptr<SheetRenderer> png_renderer(PageSinks, double, const Paper&)
{
    return std::make_unique<NoCairoRenderer>("PNG");
}

// No PNG is ever written here, so a file of a sheet keeps the name given.
std::string png_name(const std::string& pattern, int, bool)
{
    return pattern;
}

void release_fonts() {}

}  // namespace kv
