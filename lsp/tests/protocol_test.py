#!/usr/bin/env python3
"""kelvo-lsp spoken to over its standard input and output: the life cycle, the
protocol's errors, document sync in both position encodings, and diagnostics.

    protocol_test.py KELVO_LSP [--no-memory] [unittest options]

--no-memory leaves out the bounds of the server's memory (for the sanitizers'
builds, whose allocator holds freed memory back).
"""

import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client, uri_of  # noqa: E402

SERVER = None
MEASURE_MEMORY = True

FAULTY = (".DM para\n"
          ".SP\n"
          ".XY in a macro\n"
          ".EM\n"
          ".para\n"
          "Text with \\secc\\ inside.\n"
          ".ZZ\n")


class ServerCase(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="kelvo-lsp-"))
        self.client = Client(SERVER, cwd=self.dir)

    def tearDown(self):
        self.client.close()
        shutil.rmtree(self.dir)

    def path(self, name, text=None):
        p = os.path.join(self.dir, name)
        if text is not None:
            with open(p, "w", encoding="utf-8") as f:
                f.write(text)
        return p

    def codes(self, params):
        return sorted((d["range"]["start"]["line"], d["range"]["start"]["character"], d["code"])
                      for d in params["diagnostics"])


class LifeCycle(ServerCase):
    def test_request_before_initialize_is_refused(self):
        self.assertEqual(self.client.request("textDocument/hover")["error"]["code"], -32002)
        self.client.initialize()

    def test_position_encoding_follows_the_offer(self):
        for offer, want in [(None, "utf-16"), (["utf-16"], "utf-16"), (["utf-8", "utf-16"], "utf-8")]:
            c = Client(SERVER, cwd=self.dir)
            caps = c.initialize(encodings=offer)["capabilities"]
            self.assertEqual(caps["positionEncoding"], want, offer)
            self.assertEqual(caps["textDocumentSync"]["change"], 2)
            self.assertEqual(c.close(), 0)

    def test_after_shutdown_requests_are_refused_and_exit_is_clean(self):
        self.client.initialize()
        self.assertIsNone(self.client.result("shutdown"))
        self.assertEqual(self.client.request("textDocument/hover")["error"]["code"], -32600)
        self.client.notify("exit")
        self.assertEqual(self.client.proc.wait(timeout=10), 0)

    def test_exit_without_shutdown_and_end_of_input(self):
        self.client.initialize()
        self.client.notify("exit")
        self.assertEqual(self.client.proc.wait(timeout=10), 1)
        c = Client(SERVER, cwd=self.dir)
        c.initialize()
        c.proc.stdin.close()
        self.assertEqual(c.proc.wait(timeout=10), 1)
        c.close()


class Errors(ServerCase):
    def test_bad_messages_get_errors_and_the_server_goes_on(self):
        self.client.initialize()
        cases = [
            (b"Content-Length: 5\r\n\r\n{bad}", -32700),
            (b"Content-Type: x\r\n\r\n", -32700),
            (b'Content-Length: 2\r\n\r\n[]', -32600),
            (b'Content-Length: 27\r\n\r\n{"jsonrpc":"2.0","id":true}', -32600),
            (b"Content-Length: 200000\r\n\r\n" + b"[" * 100000 + b"]" * 100000, -32700),
        ]
        for data, code in cases:
            self.client.raw(data)
            m = self.client.take()
            self.assertEqual((m["id"], m["error"]["code"]), (None, code), data)
        self.assertEqual(self.client.request("no/such/method")["error"]["code"], -32601)
        self.client.notify("no/such/notification")
        self.client.notify("$/cancelRequest", {"id": 1})
        uri = uri_of(self.path("gone.txt"))
        for method in ["textDocument/hover", "textDocument/definition", "textDocument/documentSymbol"]:
            m = self.client.request(method, {"textDocument": {"uri": uri},
                                             "position": {"line": 0, "character": 0}})
            self.assertEqual(m["error"]["code"], -32602, method)
        self.assertIn("not open", m["error"]["message"])
        # Notifications that cannot be carried out are logged, never answered.
        self.client.change(uri, 2, [{"text": "x"}])
        self.client.notify("textDocument/didOpen", {"textDocument": {"uri": 5}})
        self.client.notify("textDocument/didChange", {"textDocument": {"uri": uri}})
        logged = [self.client.take() for _ in range(3)]
        self.assertEqual([m["method"] for m in logged], ["window/logMessage"] * 3)
        self.assertIn("document not open", logged[0]["params"]["message"])
        doc = self.client.open(self.path("doc.txt", ".SP\n"), ".SP\n")
        m = self.client.request("textDocument/hover", {"textDocument": {"uri": doc}})
        self.assertEqual(m["error"]["code"], -32602)
        far = {"textDocument": {"uri": doc}, "position": {"line": 1e20, "character": -1e30}}
        self.assertIn("result", self.client.request("textDocument/hover", far))
        far["position"]["line"] = "one"
        self.assertEqual(self.client.request("textDocument/hover", far)["error"]["code"], -32602)
        self.assertEqual(self.client.request("initialize", {"capabilities": {}})["error"]["code"], -32600)
        self.assertEqual(self.client.result("shutdown"), None)


class Diagnostics(ServerCase):
    def test_faults_are_placed_noted_and_cleared_when_fixed(self):
        self.client.initialize()
        uri = self.client.open(self.path("doc.txt", FAULTY), FAULTY)
        got = self.client.diagnostics(uri)
        self.assertEqual(got["version"], 1)
        self.assertEqual(self.codes(got), [(4, 0, "formatter"), (5, 10, "undefined-string"),
                                           (6, 0, "formatter")])
        in_macro = [d for d in got["diagnostics"] if d["range"]["start"]["line"] == 4][0]
        self.assertEqual(in_macro["severity"], 2)
        self.assertEqual(in_macro["source"], "kelvo-check")
        note = in_macro["relatedInformation"][0]
        self.assertEqual((note["location"]["uri"], note["location"]["range"]["start"]["line"]), (uri, 0))
        self.assertEqual(note["message"], "in macro para defined here")
        # The editor's buffer counts, not the file: drop .ZZ, mend .XY, define the string.
        self.client.change(uri, 2, [
            {"range": {"start": {"line": 6, "character": 0}, "end": {"line": 7, "character": 0}}, "text": ""},
            {"range": {"start": {"line": 2, "character": 1}, "end": {"line": 2, "character": 3}}, "text": "BR"},
            {"range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}},
             "text": ".DS /secc/ok/\n"}])
        got = self.client.diagnostics(uri)
        self.assertEqual((got["version"], got["diagnostics"]), (2, []))

    def test_settings_leave_checks_out(self):
        self.client.initialize(options={"kelvo": {"disabledChecks": ["undefined-string"]}})
        uri = self.client.open(self.path("doc.txt", FAULTY), FAULTY)
        self.assertEqual([d["code"] for d in self.client.diagnostics(uri)["diagnostics"]],
                         ["formatter", "formatter"])
        self.client.notify("workspace/didChangeConfiguration", {"settings": {"kelvo": {"disabledChecks": []}}})
        self.assertEqual(len(self.client.diagnostics(uri)["diagnostics"]), 3)

    def test_a_fatal_end_is_an_error_and_the_server_stays(self):
        self.client.initialize()
        text = "Before.\n.AB\nAfter.\n"
        uri = self.client.open(self.path("abort.txt", text), text)
        d = self.client.diagnostics(uri)["diagnostics"]
        self.assertEqual([(x["severity"], x["range"]["start"]["line"]) for x in d], [(1, 1)])
        self.assertIn("USER ABORT", d[0]["message"])
        self.client.change(uri, 2, [{"text": "\\a\\\\b\\\\c\\\n" * 3 + ".DM x\n.x\n.EM\n.x\n"}])
        self.assertIsInstance(self.client.diagnostics(uri)["diagnostics"], list)
        self.assertEqual(self.client.result("shutdown"), None)

    def test_a_closed_document_loses_its_diagnostics(self):
        self.client.initialize()
        uri = self.client.open(self.path("doc.txt", FAULTY), FAULTY)
        self.assertTrue(self.client.diagnostics(uri)["diagnostics"])
        self.client.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
        self.assertEqual(self.client.diagnostics(uri)["diagnostics"], [])


class Encodings(ServerCase):
    # "é" is one UTF-16 unit and two bytes; "𝄞" two units and four bytes.
    LINE = "\u00e9\U0001d11e \\nope\\\n"

    def test_positions_in_both_encodings(self):
        for offer, column in [(None, 4), (["utf-8"], 7)]:
            c = Client(SERVER, cwd=self.dir)
            c.initialize(encodings=offer, options={"kelvo": {"disabledChecks": ["high-byte"]}})
            uri = c.open(self.path("enc.txt", "x\n"), "x\n")
            c.diagnostics(uri)
            # An incremental change in the client's units, after the wide characters.
            c.change(uri, 2, [{"range": {"start": {"line": 0, "character": 0},
                                         "end": {"line": 0, "character": 1}}, "text": self.LINE}])
            c.change(uri, 3, [{"range": {"start": {"line": 0, "character": column + 1},
                                         "end": {"line": 0, "character": column + 5}}, "text": "gone"}])
            d = [x for x in c.diagnostics(uri)["diagnostics"] if x["code"] == "undefined-string"]
            self.assertEqual([(x["range"]["start"]["character"], x["range"]["end"]["character"])
                              for x in d], [(column, column + 6)], offer)
            self.assertIn("string gone", d[0]["message"])
            self.assertEqual(c.close(), 0)


class CodePages(ServerCase):
    """Documents read in a code page: the buffer reaches the run in the page's bytes."""
    LINE = "Caf\u00e9 cr\u00e8me \\nope\\ ok.\n"    # the reference at 11 units, 13 bytes

    def undefined(self, c, uri):
        d = c.diagnostics(uri)["diagnostics"]
        return [(x["code"], x["range"]["start"]["character"], x["range"]["end"]["character"]) for x in d]

    def test_a_fault_behind_accents_stands_at_its_character(self):
        # Declared, or given by the setting; on disk the file holds something else.
        # A UTF-8 document's run counts characters too.
        cases = [(".. coding: cp437\n" + self.LINE, None), (self.LINE, "iso-8859-1"),
                 (".. coding: utf-8\n" + self.LINE, None)]
        for text, setting in cases:
            for offer, (start, end) in [(None, (11, 17)), (["utf-8"], (13, 19))]:
                c = Client(SERVER, cwd=self.dir)
                c.initialize(encodings=offer, options={"kelvo": {"encoding": setting or ""}})
                uri = c.open(self.path("page.txt", ".SP\n"), text)
                self.assertEqual(self.undefined(c, uri), [("undefined-string", start, end)], (setting, offer))
                self.assertEqual(c.close(), 0)

    def test_a_character_the_page_lacks_is_told_once_and_the_rest_is_read(self):
        self.client.initialize()
        text = ".. coding: cp437\n\u20ac1 \u00e9 \\nope\\ and \u20ac2 \u0151.\n"
        uri = self.client.open(self.path("euro.txt"), text)
        got = self.client.diagnostics(uri)["diagnostics"]
        self.assertEqual([(d["code"], d["source"], d["severity"], d["range"]["start"], d["range"]["end"]["character"])
                          for d in got],
                         [("undefined-string", "kelvo-check", 2, {"line": 1, "character": 5}, 11),
                          ("not-in-encoding", "kelvo-lsp", 2, {"line": 1, "character": 0}, 1),
                          ("not-in-encoding", "kelvo-lsp", 2, {"line": 1, "character": 19}, 20)])
        self.assertEqual(got[1]["message"], "cp437, the encoding the document is read in, has no character "
                         "\u20ac (U+20AC): the file cannot be saved with it, and the check reads \"?\" in its "
                         "place (2 times)")
        self.assertIn("no character \u0151 (U+0151)", got[2]["message"])
        self.assertNotIn("times", got[2]["message"])

    def test_a_reference_range_ends_at_its_closing_character(self):
        self.client.initialize()
        uri = self.client.open(self.path("comma.txt"), ".DS /president/x/\nx \\presidnet\\, qui\n")
        got = [d for d in self.client.diagnostics(uri)["diagnostics"] if d["code"] == "undefined-string"]
        self.assertEqual([(d["range"]["start"], d["range"]["end"]) for d in got],
                         [({"line": 1, "character": 2}, {"line": 1, "character": 13})])

    def test_features_and_a_file_on_disk_in_the_page(self):
        self.client.initialize()
        with open(self.path("part.txt"), "wb") as f:   # not open: read from the disk
            f.write(".. coding: cp437\n\u00e0 \u00e9 \\gone\\\n".encode("cp437"))
        text = (".. coding: cp437\n"
                ".DS /w\u00e8/M\u00fcller/\n"
                "\u00c4 \u00e9 \\w\u00e8\\ et \\w\n"
                ".SO part.txt\n")
        uri = self.client.open(self.path("doc.txt"), text)
        own = self.client.diagnostics(uri)["diagnostics"]
        self.assertEqual([(d["code"], d["range"]["start"]["character"], d["data"]) for d in own],
                         [("undefined-string", 12, {"suggestion": "w\u00e8"})])
        part = self.client.diagnostics(uri_of(self.path("part.txt")))["diagnostics"]
        self.assertEqual([(d["code"], d["range"]["start"], d["range"]["end"]["character"]) for d in part],
                         [("undefined-string", {"line": 1, "character": 4}, 10)])

        def at(method, character, **extra):
            return self.client.result(method, dict({"textDocument": {"uri": uri},
                                                    "position": {"line": 2, "character": character}}, **extra))
        hover = at("textDocument/hover", 7)   # on the reference's closing character
        self.assertIn("string **w\u00e8**", hover["contents"]["value"])
        self.assertIn("M\u00fcller", hover["contents"]["value"])
        self.assertEqual((hover["range"]["start"]["character"], hover["range"]["end"]["character"]), (4, 8))
        self.assertIsNone(at("textDocument/hover", 8))
        self.assertEqual(at("textDocument/definition", 6)["range"]["start"]["line"], 1)
        self.assertIn("w\u00e8", [i["label"] for i in at("textDocument/completion", 14)["items"]])


NAMED = (".DM ITEM\n"                                     # 0
         "Item $1.\n"
         ".EM\n"
         ".DS /who/World/\n"
         ".RG n 5\n"
         ".HE //Head//\n"                                 # 5
         ".SO printer.txt\n"
         ".DI notes\n"
         "A note.\n"
         ".ED\n"
         "Hello \\who\\ and \\n\\ on ^Z ^U ~a \\whx\\ page.\n"   # 10
         ".ITEM one\n"
         ".SO notes\n"
         ".DM open\n")
PRINTER = ".PC Z D 27 64 .\n.TR a D 97 .\n"


class Features(ServerCase):
    def setUp(self):
        super().setUp()
        self.path("printer.txt", PRINTER)
        self.client.initialize()
        self.uri = self.client.open(self.path("doc.txt", "on disk\n"), NAMED)
        self.diags = self.client.diagnostics(self.uri)["diagnostics"]

    def at(self, method, line, character, **extra):
        params = dict({"textDocument": {"uri": self.uri},
                       "position": {"line": line, "character": character}}, **extra)
        return self.client.result(method, params)

    def hover_text(self, line, character):
        got = self.at("textDocument/hover", line, character)
        return got and got["contents"]["value"]

    def test_hover(self):
        cases = [
            ((10, 7), ["string **who**", "World", "defined at doc.txt:4"]),
            ((10, 17), ["register **n** = 5", "doc.txt:5"]),
            ((11, 2), ["macro **ITEM**", "doc.txt:1", "Item $1."]),
            ((4, 1), [".RG name n", "number register"]),
            ((10, 23), ["`^Z` sends the printer code", ".PC Z D 27 64 ."]),
            ((10, 27), ["`^U`: underlining on"]),
            ((10, 30), ["`~a` prints the translation", ".TR a D 97 ."]),
            ((10, 33), ["**whx** is not defined"]),
        ]
        for (line, ch), parts in cases:
            text = self.hover_text(line, ch)
            for part in parts:
                self.assertIn(part, text or "", (line, ch))
        self.assertIsNone(self.hover_text(8, 2))

    def test_definition_and_references(self):
        doc, printer = self.uri, uri_of(self.path("printer.txt"))
        cases = [((10, 8), doc, 3), ((10, 17), doc, 4), ((11, 3), doc, 0), ((12, 6), doc, 7),
                 ((6, 6), printer, 0)]
        for (line, ch), uri, want in cases:
            got = self.at("textDocument/definition", line, ch)
            self.assertEqual((got["uri"], got["range"]["start"]["line"]), (uri, want), (line, ch))
        self.assertIsNone(self.at("textDocument/definition", 10, 33))
        refs = self.at("textDocument/references", 3, 1, context={"includeDeclaration": True})
        self.assertEqual(sorted((r["range"]["start"]["line"], r["range"]["start"]["character"])
                                for r in refs), [(3, 0), (10, 6)])
        refs = self.at("textDocument/references", 7, 5, context={"includeDeclaration": False})
        self.assertEqual([(r["range"]["start"]["line"], r["range"]["start"]["character"],
                           r["range"]["end"]["character"]) for r in refs], [(12, 4, 9)])

    def test_positions_at_the_ends_of_int(self):
        for line, ch in [(2 ** 31 - 1, 0), (2 ** 31 - 1, 2 ** 31 - 1), (10, 2 ** 31 - 1)]:
            for method in ["textDocument/hover", "textDocument/definition", "textDocument/completion",
                           "textDocument/references"]:
                self.at(method, line, ch, context={"includeDeclaration": True})
        self.assertIn("World", self.hover_text(10, 7))

    def test_symbols(self):
        got = self.client.result("textDocument/documentSymbol", {"textDocument": {"uri": self.uri}})
        self.assertEqual([(s["name"], s["range"]["start"]["line"], s["range"]["end"]["line"]) for s in got],
                         [("ITEM", 0, 2), ("who", 3, 3), ("n", 4, 4), (".HE //Head//", 5, 5),
                          ("printer.txt", 6, 6), ("NOTES", 7, 9), ("one", 11, 11), ("notes", 12, 12),
                          ("open", 13, 13)])

    def test_completion(self):
        def labels(line, ch):
            return [i["label"] for i in self.at("textDocument/completion", line, ch)["items"]]
        commands = labels(11, 2)
        self.assertIn("SP", commands)
        self.assertIn("ITEM", commands)
        self.assertEqual(len(commands), 48 + 2)
        self.assertEqual(labels(10, 8), ["who", "n"])
        self.assertEqual(self.at("textDocument/completion", 10, 8)["items"][0]["insertText"], "who\\")
        pairs = labels(10, 24)
        self.assertEqual((pairs[0], pairs[-1], len(pairs)), ("H", "Z", 19))
        self.assertEqual(labels(8, 3), [])

    def test_quick_fixes(self):
        undefined = [d for d in self.diags if d["code"] == "undefined-string"][0]
        self.assertEqual(undefined["data"], {"suggestion": "who"})
        self.assertTrue(undefined["message"].endswith("did you mean who?"), undefined["message"])
        got = self.client.result("textDocument/codeAction", {
            "textDocument": {"uri": self.uri},
            "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}},
            "context": {"diagnostics": self.diags}})
        edits = {a["title"]: a["edit"]["changes"][self.uri][0] for a in got}
        self.assertEqual(set(edits), {"Change to who", "Insert .EM at the end of the document"})
        fix = edits["Change to who"]
        self.assertEqual((fix["newText"], fix["range"]["start"], fix["range"]["end"]),
                         ("who", {"line": 10, "character": 33}, {"line": 10, "character": 36}))
        close = edits["Insert .EM at the end of the document"]
        self.assertEqual((close["newText"], close["range"]["start"]), (".EM\n", {"line": 14, "character": 0}))



class Outline(ServerCase):
    def test_one_symbol_per_name_included_files_under_theirs_and_heading_calls(self):
        self.path("part.txt", ".DS /x/y/\n.SO inner.txt\n.RG x 1\n")
        self.path("inner.txt", ".RG deep 1\n.RG deep 2\n")
        text = (".DM TITRE\n.CE\n$0\n.EM\n"          # 0-3
                ".RG sec 1\n.SO part.txt\n"             # 4-5
                ".TITRE /Bilan moral/\n.RG sec 2\n"     # 6-7
                ".TITRE Suite  \n.RG sec 3\n")          # 8-9
        self.client.initialize()
        uri = self.client.open(self.path("main.txt", text), text)
        got = self.client.result("textDocument/documentSymbol", {"textDocument": {"uri": uri}})

        def tree(symbols):
            return [(s["name"], s["range"]["start"]["line"], s["detail"], tree(s.get("children", [])))
                    for s in symbols]
        self.assertEqual(tree(got), [
            ("TITRE", 0, "macro", []),
            ("sec", 4, "register = 1 (set 3 times)", []),
            ("part.txt", 5, "file read with .SO", [
                ("x", 5, "string, part.txt:1", []),
                ("x", 5, "register = 1, part.txt:3", []),
                ("inner.txt", 5, "file read with .SO", [
                    ("deep", 5, "register = 1 (set 2 times), inner.txt:1", [])])]),
            ("/Bilan moral/", 6, ".TITRE", []),
            ("Suite", 8, ".TITRE", []),
        ])



class Translations(ServerCase):
    def test_hover_on_a_translated_character_shows_its_tr_and_bytes(self):
        text = (".. coding: utf-8\n"
                ".TR \u00e9 H 82 .\n"
                ".TR \u2026 H 2E 2E ; three periods\n"
                "2E .\n"
                ".TR a D 300 .\n"
                "Le caf\u00e9\u2026 ~a ~\u00e9 ~b \u00e8\n")
        self.client.initialize()
        uri = self.client.open(self.path("t.txt"), text)

        def hover(ch):
            got = self.client.result("textDocument/hover", {
                "textDocument": {"uri": uri}, "position": {"line": 5, "character": ch}})
            return got and (got["contents"]["value"], got["range"]["start"]["character"],
                            got["range"]["end"]["character"])
        cases = [
            (6, ["`\u00e9` prints its translation", ".TR \u00e9 H 82 .", "1 byte: 130 (hex 82)"], 6, 7),
            (7, ["H 2E 2E ; three periods\n2E .", "3 bytes: 46 46 46 (hex 2E 2E 2E)"], 7, 8),
            (9, ["`~a` prints the translation", "1 byte: 44 (hex 2C)"], 9, 11),
            (13, ["`~\u00e9` prints the translation", "1 byte: 130"], 12, 14),
            (16, ["`~b` has no translation"], 15, 17),
        ]
        for ch, parts, start, end in cases:
            got = hover(ch)
            self.assertIsNotNone(got, ch)
            for part in parts:
                self.assertIn(part, got[0], ch)
            self.assertEqual(got[1:], (start, end), ch)
        for ch in (3, 18):   # a letter of ASCII, and one that no .TR translates
            self.assertIsNone(hover(ch), ch)


class MoreFixes(ServerCase):
    def test_a_utf8_document_read_as_seven_bits_gets_its_declaration(self):
        self.client.initialize()
        uri = self.client.open(self.path("u.txt"), "Caf\u00e9 au lait.\n")
        diags = [d for d in self.client.diagnostics(uri)["diagnostics"] if d["code"] == "high-byte"]
        self.assertEqual(len(diags), 1)
        got = self.client.result("textDocument/codeAction", {
            "textDocument": {"uri": uri}, "range": diags[0]["range"], "context": {"diagnostics": diags}})
        self.assertEqual([(a["edit"]["changes"][uri][0]["newText"], a["edit"]["changes"][uri][0]["range"])
                          for a in got], [(".. coding: utf-8\n", {"start": {"line": 0, "character": 0},
                                                                   "end": {"line": 0, "character": 0}})])

    def test_buffers_without_a_file_are_checked_too(self):
        self.client.initialize()
        # An untitled buffer, and a new file in a folder that is not there yet.
        for uri in ["untitled:Untitled-1", uri_of(self.path("new/folder/doc.txt"))]:
            self.client.notify("textDocument/didOpen", {"textDocument": {
                "uri": uri, "languageId": "kelvo", "version": 1, "text": ".XY\n"}})
            got = self.client.diagnostics(uri)
            self.assertEqual([(d["code"], d["range"]["start"]["line"]) for d in got["diagnostics"]],
                             [("formatter", 0)], uri)



class FixesFromTheRun(ServerCase):
    """A quick fix is built from the server's latest run, whatever columns the
    client echoes: an accented line before the mistake must not shift it."""
    LINE = "Le mot du pr\u00e9sident \u00e9lu, \\pr\u00e9sidnet\\, qui"

    def fixes(self, uri, echoed, line=2):
        got = self.client.result("textDocument/codeAction", {
            "textDocument": {"uri": uri},
            "range": {"start": {"line": line, "character": 0}, "end": {"line": line, "character": 0}},
            "context": {"diagnostics": echoed}})
        return [(a["title"], a["edit"]["changes"][uri][0]) for a in got]

    def test_the_edit_comes_from_the_run_not_the_echo(self):
        self.client.initialize()
        text = ".. coding: utf-8\n.DS /pr\u00e9sident/X/\n" + self.LINE + "\n"
        uri = self.client.open(self.path("lettre.txt"), text)
        published = [d for d in self.client.diagnostics(uri)["diagnostics"] if d["code"] == "undefined-string"]
        self.assertEqual(len(published), 1)
        utf16 = published[0]
        start = self.LINE.index("\\")
        self.assertEqual(utf16["range"]["start"], {"line": 2, "character": start})
        in_bytes = json.loads(json.dumps(utf16))   # as Neovim 0.7 sends it back
        before = self.LINE[:start].encode()
        in_bytes["range"]["start"]["character"] = len(before)
        in_bytes["range"]["end"]["character"] = len(before) + len("\\pr\u00e9sidnet\\".encode())
        want = ("Change to pr\u00e9sident",
                {"range": {"start": {"line": 2, "character": start + 1},
                           "end": {"line": 2, "character": start + 10}},
                 "newText": "pr\u00e9sident"})
        for name, echoed in [("UTF-16", [utf16]), ("bytes", [in_bytes]), ("none", [])]:
            self.assertEqual(self.fixes(uri, echoed), [want], name)
        # Another server's diagnostic, or one with other data, has no fix of ours.
        other = dict(utf16, data={"suggestion": "x"})
        self.assertEqual(self.fixes(uri, [other, dict(utf16, code="long-line"), {"code": 3},
                                          dict(utf16, range=None), "x"]), [])
        # Two mistakes on one line: each echo gets its own edit.
        twice = text.replace("\\pr\u00e9sidnet\\,", "\\pr\u00e9sidnet\\ \\pr\u00e9sidant\\,")
        self.client.change(uri, 2, [{"text": twice}])
        echoed = [d for d in self.client.diagnostics(uri)["diagnostics"] if d["code"] == "undefined-string"]
        self.assertEqual(len(echoed), 2)
        self.assertEqual(sorted(fix["range"]["start"]["character"] for _, fix in self.fixes(uri, echoed)),
                         [start + 1, start + 13])
        # Mended in the buffer, the old diagnostic gets no action any more.
        self.client.change(uri, 3, [{"text": text.replace("pr\u00e9sidnet\\", "pr\u00e9sident\\")}])
        self.assertEqual(self.fixes(uri, [utf16, in_bytes]), [])
        self.assertEqual(self.fixes(uri, []), [])



class TheCheckersFixes(ServerCase):
    """The checker's own fixes arrive as code actions, each edit on the
    characters of its word in the client's units, whatever columns it echoes."""
    MACROS = ".DM TITRE\n.CE\n$0\n.EM\n.DM R\u00c9SUM\u00c9\n* $0\n.EM\n"
    DECLARED = ".. coding: utf-8\n" + MACROS + ".TITER /Bilan \u00e9lu/\n.R\u00c9SUM\u00c9S \u00e9t\u00e9\n"
    UNDECLARED = "Un caf\u00e9 cr\u00e8me.\n"
    # document, line, code, title, new text, range in UTF-16 and in UTF-8
    CASES = [(DECLARED, 8, "mistyped-macro", "Change to TITRE", "TITRE", (1, 6), (1, 6)),
             (DECLARED, 9, "formatter", "Change to R\u00c9SUM\u00c9", "R\u00c9SUM\u00c9", (1, 8), (1, 10)),
             (UNDECLARED, 0, "high-byte", "Declare the file UTF-8 (.. coding: utf-8)", ".. coding: utf-8\n",
              (0, 0), (0, 0))]

    def test_mistyped_macro_unknown_command_and_declaration(self):
        for offer in (None, ["utf-8"]):
            c = Client(SERVER, cwd=self.dir)
            c.initialize(encodings=offer)
            for text, line, code, title, new_text, utf16, utf8 in self.CASES:
                name = "%s-%d.txt" % (code, line)
                uri = c.open(self.path(name), text)
                echoed = [d for d in c.diagnostics(uri)["diagnostics"] if d["code"] == code]
                self.assertEqual([d["range"]["start"]["line"] for d in echoed], [line], (offer, name))
                in_bytes = json.loads(json.dumps(echoed[0]))   # as Neovim 0.7 sends it back
                row = text.split("\n")[line]
                for end in ("start", "end"):   # no character here takes two UTF-16 units
                    at = in_bytes["range"][end]["character"]
                    in_bytes["range"][end]["character"] = len(row[:at].encode()) if offer is None else at
                start, stop = utf8 if offer else utf16
                fix_line = 0 if code == "high-byte" else line
                want = [(title, {"range": {"start": {"line": fix_line, "character": start},
                                           "end": {"line": fix_line, "character": stop}},
                                 "newText": new_text})]
                for how, sent in [("as published", echoed), ("in bytes", [in_bytes]), ("none", [])]:
                    got = c.result("textDocument/codeAction", {
                        "textDocument": {"uri": uri},
                        "range": {"start": {"line": line, "character": 0}, "end": {"line": line, "character": 0}},
                        "context": {"diagnostics": sent}})
                    self.assertEqual([(a["title"], a["edit"]["changes"][uri][0]) for a in got], want,
                                     (offer, name, how))
            self.assertEqual(c.close(), 0)


class SafeMode(ServerCase):
    """In safe mode nothing read outside the document's folder reaches the
    client: not a string's value, not a file to open, not a diagnostic."""
    LINE = "Hello \\secret\\ \\abs\\ \\linked\\ and \\mine\\.\n"

    def seen(self, client, uri):
        at = {"textDocument": {"uri": uri}}

        def ask(method, line, character):
            return client.result(method, dict(at, position={"line": line, "character": character}))
        hovers = [ask("textDocument/hover", 3, self.LINE.index(name) + 1) for name in ("secret", "abs", "linked")]
        definitions = [ask("textDocument/definition", line, 5) for line in (1, 2)]
        items = ask("textDocument/completion", 3, 7)
        client.diagnostics(uri)
        published = [m["params"] for m in client.notes if m.get("method") == "textDocument/publishDiagnostics"]
        return json.dumps([hovers, definitions, items, published]), definitions

    def test_nothing_from_outside_the_folder(self):
        for folder in ("outside", "in"):
            os.mkdir(self.path(folder))
        self.path("outside/secret.txt", ".DS /secret/hunter2/\n.XY password hunter2\n")
        absolute = self.path("outside/abs.txt", ".DS /abs/hunter3/\n")
        self.path("outside/linked.txt", ".DS /linked/hunter4/\n")
        os.symlink("../outside/linked.txt", self.path("in/link.txt"))   # inside, to outside
        text = (".SO ../outside/secret.txt\n.SO %s\n.SO link.txt\n" % absolute) + self.LINE + ".DS /mine/yes/\n"
        doc = self.path("in/doc.txt", text)
        # Without it, the fixture does show the secrets and the files.
        self.client.initialize()
        shown, definitions = self.seen(self.client, self.client.open(doc, text))
        for secret in ("hunter2", "hunter3", "hunter4"):
            self.assertIn(secret, shown)
        self.assertEqual(definitions[0]["uri"], uri_of(absolute))
        self.assertIsNotNone(definitions[1])
        for args, options in [(["--safe"], None), ([], {"kelvo": {"safe": True}}),
                              (["--safe"], {"kelvo": {"safe": False}})]:
            c = Client(SERVER, cwd=self.dir, args=args)
            c.initialize(options=options)
            shown, definitions = self.seen(c, c.open(doc, text))
            self.assertNotIn("hunter", shown, args)
            self.assertEqual(definitions, [None, None], args)
            self.assertEqual(c.close(), 0)

    def test_the_runs_refusals_stand_at_their_lines(self):
        for folder in ("outside", "in"):
            os.mkdir(self.path(folder))
        self.path("outside/secret.txt", ".DS /secret/hunter2/\n")
        text = (".SO ../outside/secret.txt\n.SO /etc/hostname\n.SO ../OUTSIDE/SECRET.TXT\n"
                "Hello \\secret\\.\n.DI ../outside/x.txt\nNo.\n.ED\n")
        doc = self.path("in/doc.txt", text)
        read_alone = "outside the folders of this run, which a safe run reads alone"
        refused = (1, 4, "Can't create <../OUTSIDE/X.TXT>: outside the folders of this run (--unsafe allows it)")
        for safe, want in [(False, [refused]),
                           (True, [(2, 0, "Can't open <../OUTSIDE/SECRET.TXT>: " + read_alone),
                                   (2, 1, "Can't open </ETC/HOSTNAME>: " + read_alone),
                                   (2, 2, "Can't open <../OUTSIDE/SECRET.TXT>: " + read_alone),
                                   (2, 3, "No value asked for <secret>: a safe run reads nothing typed, "
                                          "so it stands for nothing"), refused])]:
            c = Client(SERVER, cwd=self.dir)
            c.initialize(options={"kelvo": {"safe": safe}})
            uri = c.open(doc, text)
            got = c.diagnostics(uri)["diagnostics"]
            self.assertEqual([(d["severity"], d["range"]["start"]["line"], d["message"]) for d in got], want)
            for d in got:   # on the command word (the answer refused stands at its reference)
                if d["range"]["start"]["line"] != 3:
                    self.assertEqual((d["range"]["start"]["character"], d["range"]["end"]["character"]),
                                     (0, 3), d)

            def at(method, line, character):
                return c.result(method, {"textDocument": {"uri": uri},
                                         "position": {"line": line, "character": character}})
            hostname = at("textDocument/definition", 1, 6)
            self.assertEqual(hostname and hostname["uri"], None if safe else "file:///etc/hostname")
            if safe:
                self.assertIsNone(at("textDocument/definition", 0, 6))
                self.assertNotIn("hunter2", json.dumps([at("textDocument/hover", 3, 8),
                                                        at("textDocument/completion", 3, 7)]))
            self.assertEqual(c.close(), 0)


def expanding(line):
    """Macros A to E, E making 4096 lines of `line`."""
    text = ".DM A\n%s\n.EM\n" % line
    for name, inner in zip("BCDE", "ABCD"):
        text += ".DM %s\n%s.EM\n" % (name, (".%s\n" % inner) * 8)
    return text


# Some 400 bytes that divert more than a run's budget allows: diverted, read
# back, and the document read again; and some 300 that repeat one message.
BOMB = (expanding("A line of text that the diversion takes again and again, and again.") +
        ".DI part.txt\n" + ".E\n" * 32 + ".ED\n.SO part.txt\n.SO doc.txt\n")
REPEATED = expanding("a\x0fb\x0fc\x0fd\x0fe\x0f") + ".E\n" * 40
# Some 350 bytes of .DI, .SO of the diversion and .SO of the document itself.
FEEDING = (".DI part.txt\n.SO part.txt\n.SO doc.txt\n.ED\n.SO part.txt\n.SO doc.txt\n" * 6)[:348]


class HostileSources(ServerCase):
    """Sources that never end, block or feed on themselves: every run ends with
    a diagnostic at the line it reached, the server answers right after, and its
    memory stays small; the same in safe mode."""
    SOURCES = ["/dev/urandom", "/dev/zero", "fifo.txt", "fd1.txt", "fd3.txt"]

    def setUp(self):
        super().setUp()
        os.mkfifo(self.path("fifo.txt"))
        for n in (1, 3):
            os.symlink("/proc/self/fd/%d" % n, self.path("fd%d.txt" % n))

    def hover(self, client, uri, line, character):
        got = client.result("textDocument/hover", {"textDocument": {"uri": uri},
                                                   "position": {"line": line, "character": character}})
        return got and got["contents"]["value"]

    def test_devices_fifos_own_descriptors_and_a_bomb(self):
        text = ".DS /who/World/\n" + "".join(".SO %s\n" % s for s in self.SOURCES) + "Hello \\who\\.\n"
        last = len(self.SOURCES) + 1
        for safe in (False, True):
            args = {"kelvo": {"safe": safe}}
            # The budgets of bytes and messages are met first, however slow the build.
            c = Client(SERVER, cwd=self.dir, env=dict(os.environ, KELVO_TIME_BUDGET="600"))
            c.initialize(options=args)
            uri = c.open(self.path("sources.txt", text), text)
            got = c.diagnostics(uri, timeout=20)["diagnostics"]
            self.assertEqual([d["range"]["start"]["line"] for d in got], list(range(1, last)), args)
            for d, name in zip(got, self.SOURCES):
                self.assertIn(name.upper(), d["message"], args)
            self.assertIn("World", self.hover(c, uri, last, 7), args)
            for line in range(1, last):   # no file the client would hang on opening
                self.assertIsNone(c.result("textDocument/definition", {
                    "textDocument": {"uri": uri}, "position": {"line": line, "character": 6}}), (args, line))
            bomb = c.open(self.path("doc.txt", "on disk\n"), BOMB)
            got = c.diagnostics(bomb, timeout=60)["diagnostics"]
            self.assertEqual([(d["severity"], d["message"]) for d in got][:1],
                             [(1, "stopped after 32768 KiB of diversions: the document may expand "
                                  "without end")], args)
            self.assertEqual(BOMB.split("\n")[got[0]["range"]["start"]["line"]], ".E", args)
            self.assertIn("macro **E**", self.hover(c, bomb, 44, 1), args)
            os.makedirs(self.path("feeding"), exist_ok=True)
            feeding = c.open(self.path("feeding/doc.txt"), FEEDING)
            got = c.diagnostics(feeding, timeout=60)["diagnostics"]
            self.assertEqual([(d["severity"], d["range"]["start"]["line"], d["code"]) for d in got],
                             [(1, 1, "include-depth")], args)
            repeated = c.open(self.path("repeated.txt"), REPEATED)
            got = c.diagnostics(repeated, timeout=60)["diagnostics"]
            self.assertLess(len(got), 20, args)   # told once a line, not 100000 times
            self.assertEqual((got[-1]["severity"], got[-1]["range"]["start"]["line"], got[-1]["message"]),
                             (1, 47, "stopped after 100000 messages of one kind: the document may repeat "
                                     "without end"), args)
            if MEASURE_MEMORY:   # the diversions' budget and what the run keeps, no more
                self.assertLess(c.rss_kib(), 150 * 1024, args)
            self.assertEqual(c.close(), 0)


class CommandLine(unittest.TestCase):
    def test_options(self):
        import subprocess
        for args, status, out in [(["--version"], 0, "kelvo-lsp 1.0\n"), (["--help"], 0, "usage: kelvo-lsp"),
                                  (["--bogus"], 2, "")]:
            run = subprocess.run([SERVER] + args, capture_output=True, text=True, stdin=subprocess.DEVNULL)
            self.assertEqual(run.returncode, status, args)
            self.assertTrue(run.stdout.startswith(out), run.stdout)


class IncludedDocuments(ServerCase):
    def test_an_included_document_is_checked_from_its_includer(self):
        self.client.initialize()
        main_text = ".DS /who/World/\n.SO part.txt\n"
        part_text = "Hello \\who\\ and \\nobody\\.\n"
        main = self.client.open(self.path("main.txt", main_text), main_text)
        self.assertEqual([d["code"] for d in self.client.diagnostics(main)["diagnostics"]], ["missing-file"])
        part = self.client.open(self.path("part.txt"), part_text)   # not on disk: the buffer alone
        got = self.client.diagnostics(part)
        self.assertEqual([(d["code"], d["range"]["start"]["character"]) for d in got["diagnostics"]],
                         [("undefined-string", 16)])
        hover = self.client.result("textDocument/hover", {
            "textDocument": {"uri": part}, "position": {"line": 0, "character": 8}})
        self.assertIn("main.txt:1", hover["contents"]["value"])
        # The including document's change reaches the included one.
        self.client.change(main, 2, [{"text": ".DS /who/World/\n.DS /nobody/x/\n.SO part.txt\n"}])
        self.assertEqual(self.client.diagnostics(part)["diagnostics"], [])
        # Closed, the includer no longer holds the definitions.
        self.client.notify("textDocument/didClose", {"textDocument": {"uri": main}})
        self.client.change(part, 2, [{"text": part_text}])
        while True:
            got = self.client.diagnostics(part)["diagnostics"]
            if got:
                break
        self.assertEqual([d["code"] for d in got], ["undefined-string", "undefined-string"])


class IncludedFirst(ServerCase):
    def test_the_included_document_opened_first_moves_to_its_includer(self):
        self.client.initialize()
        part = self.client.open(self.path("part.txt"), "Hello \\who\\.\n")
        self.assertEqual([d["code"] for d in self.client.diagnostics(part)["diagnostics"]],
                         ["undefined-string"])
        main = self.client.open(self.path("main.txt"), ".DS /who/World/\n.SO part.txt\n")
        self.assertEqual(self.client.diagnostics(part)["diagnostics"], [])
        hover = self.client.result("textDocument/hover", {
            "textDocument": {"uri": part}, "position": {"line": 0, "character": 7}})
        self.assertIn("World", hover["contents"]["value"])
        # Closed, the included buffer is gone: the includer reads the disk, where it is not.
        self.client.notify("textDocument/didClose", {"textDocument": {"uri": part}})
        while True:
            got = [d["code"] for d in self.client.diagnostics(main)["diagnostics"]]
            if got:
                break
        self.assertEqual(got, ["missing-file"])


def main():
    global SERVER, MEASURE_MEMORY
    SERVER = os.path.abspath(sys.argv.pop(1))
    if "--no-memory" in sys.argv:
        sys.argv.remove("--no-memory")
        MEASURE_MEMORY = False
    unittest.main(verbosity=1)


if __name__ == "__main__":
    main()
