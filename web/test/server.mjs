// The page's own server (scripts/serve_web.py) on 127.0.0.1 and a free port,
// serving the built files compressed as a visitor gets them.
import { spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const script = path.resolve(here, "../../scripts/serve_web.py");

// Resolves to {url, close()} once listening; `url` ends with "/".
export function serve(root) {
  const child = spawn("python3", [script, "--port", "0", root], { stdio: ["ignore", "pipe", "pipe"] });
  let err = "";
  child.stderr.on("data", (d) => (err += d));
  return new Promise((resolve, reject) => {
    let out = "";
    child.on("exit", (code) => reject(new Error(`serve_web.py exited with ${code}: ${err}`)));
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/on (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (!m) return;
      child.removeAllListeners("exit");
      resolve({
        url: m[1],
        close: () => new Promise((done) => {
          child.once("exit", () => done());
          child.kill();
        }),
      });
    });
  });
}
