// The playground highlights the commands of the editors' grammar: they must
// be the formatter's own, those of its command table.
import { test } from "node:test";
import assert from "node:assert/strict";
import { vocabulary, commandTable } from "../vocabulary.mjs";

test("the grammar's commands are those of the command table", () => {
  assert.deepEqual(vocabulary().commands, commandTable());
});

test("the grammar gives the letters of the control pairs", () => {
  const { pairs } = vocabulary();
  for (const c of "UuBbXx+-") assert.ok(pairs.includes(c), c);
});
