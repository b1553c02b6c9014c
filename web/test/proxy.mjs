// A proxy in front of the page's server that counts what crosses the wire:
// every response's status line, headers and body bytes as sent (compressed
// where the server compressed), whoever asked (the page or its service
// worker, which the browser's own network figures leave out).
import http from "node:http";

// Resolves to {url, log, close()}; `log` gets {path, status, bytes, at} per
// response once it has been sent in full, in that order.
export function countingProxy(target) {
  const to = new URL(target);
  const log = [];
  const server = http.createServer((req, res) => {
    const ask = http.request({ host: to.hostname, port: to.port, method: req.method, path: req.url,
                               headers: { ...req.headers, host: to.host } }, (answer) => {
      let bytes = `HTTP/1.1 ${answer.statusCode} ${answer.statusMessage}\r\n`.length + 2;
      for (let i = 0; i < answer.rawHeaders.length; i += 2)
        bytes += answer.rawHeaders[i].length + answer.rawHeaders[i + 1].length + 4;
      res.writeHead(answer.statusCode, answer.statusMessage, answer.rawHeaders);
      answer.on("data", (chunk) => {
        bytes += chunk.length;
        res.write(chunk);
      });
      answer.on("end", () => {
        res.end();
        log.push({ path: req.url, status: answer.statusCode, bytes, at: Date.now() });
      });
    });
    ask.on("error", () => res.destroy());
    req.pipe(ask);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}${to.pathname}`,
        log,
        close: () => new Promise((done) => {
          server.close(() => done());
          server.closeAllConnections();
        }),
      });
    });
  });
}
