// The class table of the runs of fresh file bytes, made from the fold and the stop set.
#include "text/scan.h"

static unsigned char run_class_of[2][256];
static int run_class_stop[2] = {-2, -2};   // none made yet

// Made again whenever the stop character differs from the one it was made
// for. A byte that folds to zero, the stop or a carriage return, the end
// byte and (ascii) a byte above 127 are left unread; one that folds to a
// line feed ends the run behind it.
const unsigned char* run_classes(int stop, bool ascii)
{
    unsigned char* run_class = run_class_of[ascii];
    if (stop == run_class_stop[ascii]) return run_class;
    const ByteSet<3> stops = run_stop_set(stop);
    for (int b = 0; b < 256; b++) {
        int c = fold_fresh_byte(b);
        unsigned char what = RUN_ON;
        if (b == FILE_END_BYTE || (in_byte_set(stops, c) && c != '\n') || c == stops.bytes[2] ||
            (ascii && b >= 128))
            what = RUN_STOP_BEFORE;
        else if (c == '\n')
            what = RUN_STOP_BEHIND;
        run_class[b] = what;
    }
    run_class_stop[ascii] = stop;
    return run_class;
}
