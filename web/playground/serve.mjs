// Serves the built playground on this machine alone (127.0.0.1), for
// ./dev playground and the browser test; any static host serves it as well.
//
//   node serve.mjs <folder> [port]    (port 0: any free one, printed)
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm", ".json": "application/json", ".png": "image/png" };

export function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://localhost");
    const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ""));
    const target = file.endsWith(path.sep) || url.pathname === "/" ? path.join(file, "index.html") : file;
    if (!target.startsWith(root) || !fs.existsSync(target) || !fs.statSync(target).isFile()) {
      res.writeHead(404).end("not found");
      return;
    }
    let body = fs.readFileSync(target);
    const headers = { "Content-Type": TYPES[path.extname(target)] || "application/octet-stream",
                      "Cache-Control": "no-cache" };
    // Compressed as a static host compresses, when the browser takes it.
    if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
      body = zlib.gzipSync(body, { level: 9 });
      headers["Content-Encoding"] = "gzip";
    }
    res.writeHead(200, headers).end(body);
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

if (process.argv[1] === new URL(import.meta.url).pathname) {
  const server = await serve(process.argv[2] || ".", Number(process.argv[3] || 8080));
  console.log(`playground: http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`);
}
