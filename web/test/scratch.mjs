// A folder of one test's own in the temporary folder, removed when the test
// ends, however it ends (a failed assertion too).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// `t` is the test's context (node:test); `prefix` starts the folder's name.
export function scratchDir(t, prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}
