#!/usr/bin/env python3
"""make web-serve: serves the site on 127.0.0.1, as any static server would,
except that a browser which takes gzip gets a file's precompressed copy
(FILE.gz, written by make web beside it) with Content-Encoding: gzip.

    web/serve.py SITE PORT        (PORT 0: a free one; the first line says which)
"""
import http.server
import os
import sys
from functools import partial

TYPES = {
    ".html": "text/html",
    ".js": "text/javascript",
    ".json": "application/json",
    ".png": "image/png",
    ".wasm": "application/wasm",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], "application/octet-stream")

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            # A folder without its slash is redirected by the plain server.
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()
            path = os.path.join(path, "index.html")
        gz = path + ".gz"
        takes_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        # A copy older than its file is stale (a build stopped half way):
        # the file itself is sent then.
        if not (takes_gzip and os.path.isfile(path) and os.path.isfile(gz)
                and os.path.getmtime(gz) >= os.path.getmtime(path)):
            return super().send_head()
        f = open(gz, "rb")
        size = os.fstat(f.fileno()).st_size
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(size))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", self.date_time_string(os.path.getmtime(path)))
        self.end_headers()
        return f


def main():
    if len(sys.argv) != 3 or not os.path.isfile(os.path.join(sys.argv[1], "index.html")):
        sys.exit("usage: serve.py SITE PORT (SITE holds the index.html make web built)")
    handler = partial(Handler, directory=sys.argv[1])
    with http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), handler) as server:
        print(f"korvane on http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
