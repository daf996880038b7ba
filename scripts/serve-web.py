#!/usr/bin/env python3
"""Serves a folder of the page on 127.0.0.1 as a static host should: the
WebAssembly as application/wasm, and a file's pre-compressed copy beside it
(FILE.br, FILE.gz) sent in its place with its Content-Encoding to a browser
that accepts it.
    scripts/serve-web.py DIR PORT
"""
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".json": "application/json",
    ".wav": "audio/wav",
}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.SimpleHTTPRequestHandler):
    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], "application/octet-stream")

    def send_head(self):
        # translate_path keeps the path inside the folder; a folder is its index.
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        accepted = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        if os.path.isfile(path):
            for encoding, suffix in ENCODINGS:
                if encoding in accepted and os.path.isfile(path + suffix):
                    return self.send_file(path + suffix, self.guess_type(path), encoding)
            return self.send_file(path, self.guess_type(path), None)
        self.send_error(404)
        return None

    def send_file(self, path, content_type, encoding):
        f = open(path, "rb")
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return f

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        sys.stderr.write("usage: scripts/serve-web.py DIR PORT\n")
        return 2
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        # Port 0 takes any free port: the line tells which.
        print("serving %s on http://127.0.0.1:%d/" % (folder, server.server_address[1]), flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
