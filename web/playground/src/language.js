// The highlighting of a KELVO source: dot commands, comments, macro calls,
// references, macro arguments and the control pairs, with the words of the
// editors' grammar (vocabulary.json, made from it when the page is built).
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { tags as t } from "@lezer/highlight";
import vocabulary from "../build/vocabulary.json";

const COMMANDS = new Set(vocabulary.commands);
const PAIR = new RegExp("^\\^[" + vocabulary.pairs.replace(/[\]\\^-]/g, "\\$&") + "]");

// The text of a line after its command: references, arguments, pairs.
function inline(stream) {
  if (stream.match("\\\\")) return "escape";
  if (stream.match(/^\\#(\\|$)/)) return "pageNumber";
  if (stream.match(/^\\[^\\]+(\\|$)/)) return "reference";
  if (stream.match(/^\$[0-9]/)) return "argument";
  if (stream.match(PAIR)) return "pair";
  if (stream.match(/^\^./)) return "badPair";
  if (stream.match(/^~./)) return "translation";
  stream.next();
  stream.eatWhile(/[^\\$^~]/);
  return null;
}

// A line that begins with a period: "..", .IG, a command, a macro call.
function command(stream) {
  if (stream.match(/^\.\..*/) || stream.match(/^\.[Ii][Gg]\S*.*/)) return "comment";
  if (stream.match(/^\.(?=[ \t]|$)/)) return "badCommand";
  const word = stream.match(/^\.[^\s~^]+/);
  if (!word) return null;
  return COMMANDS.has(word[0].slice(1, 3).toUpperCase()) && /^\.[A-Za-z0-9]{2}/.test(word[0])
    ? "command" : "macroCall";
}

export const kelvoLanguage = StreamLanguage.define({
  name: "kelvo",
  token(stream) {
    if (stream.sol() && stream.peek() === ".") {
      const style = command(stream);
      if (style) return style;
    }
    return inline(stream);
  },
  tokenTable: {
    command: t.keyword, macroCall: t.function(t.variableName), comment: t.lineComment,
    reference: t.variableName, pageNumber: t.special(t.variableName), argument: t.special(t.string),
    pair: t.processingInstruction, translation: t.character, escape: t.escape,
    badPair: t.annotation, badCommand: t.invalid,
  },
});

export const kelvoHighlight = syntaxHighlighting(HighlightStyle.define([
  { tag: t.keyword, color: "#7928a1", fontWeight: "bold" },
  { tag: t.function(t.variableName), color: "#005cc5" },
  { tag: t.lineComment, color: "#6a737d", fontStyle: "italic" },
  { tag: t.variableName, color: "#b35900" },
  { tag: t.special(t.variableName), color: "#b35900", fontWeight: "bold" },
  { tag: t.special(t.string), color: "#22863a" },
  { tag: [t.processingInstruction, t.character, t.escape], color: "#d73a49" },
  { tag: t.annotation, color: "#d73a49", textDecoration: "underline dotted" },
  { tag: t.invalid, color: "#fff", backgroundColor: "#d73a49" },
]));
