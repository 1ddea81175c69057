// Sending stored code sequences: translations, printer codes and any other
// sequence kept in the definition pool.
#include "base/output.h"
#include "base/params.h"
#include "definitions/definitions.h"
#include "device/device.h"
#include "translate/translate.h"

static void (*code_tap)(int begin, pos_t code) = nullptr;

void set_code_tap(void (*tap)(int begin, pos_t code))
{
    code_tap = tap;
}

void emit_code(pos_t p)
{
    if (p == NULLPOS || p >= trtbl_size) return;
    if (code_tap) code_tap(1, p);
    int n = TRTBL[p];
    for (int i = 1; i <= n && p + i < trtbl_size; i++) outch_code(TRTBL[p + i]);
    if (code_tap) code_tap(0, p);
}

void emit_translation(int x)
{
    x &= 0xFF;
    if (fixed_bits_of(x) & CH_BELOW_SPACE) {   // a code: the pair goes out as it stands
        outch(params.TC.s[0] & 0xFF);
        outch(x);
        return;
    }
    pos_t p = table_entry(trtab, x);
    if (p != NULLPOS) {
        emit_code(p);
        return;
    }
    outch(params.TC.s[0] & 0xFF);
    outch('?');
}

void emit_pcode(int a)
{
    emit_code(table_entry(pctab, a & 0xFF));
}
