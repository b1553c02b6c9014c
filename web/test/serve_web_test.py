#!/usr/bin/env python3
"""The local web server against requests that try to leave its folder or
can't name a file: a small folder served on a free port, asked over HTTP.

    python3 web/test/serve_web_test.py
"""

import http.client
import http.server
import os
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
sys.dont_write_bytecode = True  # no __pycache__ left in scripts/
import serve_web  # noqa: E402


class ServeWeb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        base = cls.tmp.name
        site = os.path.join(base, "site")
        os.makedirs(os.path.join(site, "sub"))
        with open(os.path.join(base, "secret.txt"), "w") as f:
            f.write("SECRET")

        def write(name, text):
            with open(os.path.join(site, name), "w") as f:
                f.write(text)

        write("index.html", "<p>page</p>")
        write("app.js", "plain js")
        write("app.js.gz", "gzip js")
        os.symlink(os.path.join(base, "secret.txt"), os.path.join(site, "app.js.br"))  # leads outside
        write("style.css", "plain css")
        os.symlink(os.path.join(base, "secret.txt"), os.path.join(site, "style.css.gz"))
        os.symlink(os.path.join(base, "secret.txt"), os.path.join(site, "leak.txt"))
        os.symlink("app.js", os.path.join(site, "alias.js"))  # stays inside
        write("sub/page.txt", "in sub")
        serve_web.Handler.root = os.path.realpath(site)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), serve_web.Handler)
        cls.server.daemon_threads = True
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.tmp.cleanup()

    def get(self, target, encoding=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1], timeout=10)
        try:
            conn.putrequest("GET", target, skip_accept_encoding=True)
            if encoding:
                conn.putheader("Accept-Encoding", encoding)
            conn.endheaders()
            r = conn.getresponse()
            return r.status, r.getheader("Content-Encoding"), r.read().decode("utf-8", "replace")
        finally:
            conn.close()

    def test_requests(self):
        # target, Accept-Encoding, status, Content-Encoding, body ("" for any)
        cases = [
            ("/", None, 200, None, "<p>page</p>"),
            ("/app.js", "gzip", 200, "gzip", "gzip js"),
            # Its brotli form is a link out of the folder: not sent, gzip instead.
            ("/app.js", "br, gzip", 200, "gzip", "gzip js"),
            ("/app.js", "br", 200, None, "plain js"),
            ("/style.css", "gzip", 200, None, "plain css"),
            ("/alias.js", None, 200, None, "plain js"),
            ("/sub/page.txt", None, 200, None, "in sub"),
            ("/leak.txt", None, 403, None, ""),
            ("/../secret.txt", None, 403, None, ""),
            ("/%2e%2e/secret.txt", None, 403, None, ""),
            ("/missing.js", None, 404, None, ""),
            ("/sub", None, 404, None, ""),
            # Paths that can't name a file.
            ("/%00", None, 400, None, ""),
            ("/app.js%00.png", None, 400, None, ""),
            ("/%ff.js", None, 400, None, ""),
            ("/a%0ab", None, 400, None, ""),
            ("*", None, 400, None, ""),
        ]
        for target, encoding, status, content_encoding, body in cases:
            with self.subTest(target=target, encoding=encoding):
                got_status, got_encoding, got_body = self.get(target, encoding)
                self.assertEqual(got_status, status)
                self.assertNotIn("SECRET", got_body)
                if status == 200:
                    self.assertEqual(got_encoding, content_encoding)
                    self.assertEqual(got_body, body)

    def test_a_bad_path_leaves_the_server_answering(self):
        self.assertEqual(self.get("/%00")[0], 400)
        self.assertEqual(self.get("/")[0], 200)


if __name__ == "__main__":
    unittest.main()
