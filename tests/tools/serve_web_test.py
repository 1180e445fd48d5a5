#!/usr/bin/env python3
"""The development server serves what lies inside its folder and nothing else: a symbolic link
that leads out is not followed, a NUL in the path is answered with 400, and the server goes on
answering after each. A file's precompressed copy goes to a client that takes its encoding, under
the file's own type, and to no other.

Usage: serve_web_test.py path/to/tools/serve-web
"""

import gzip
import http.client
import os
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    failures = []
    with tempfile.TemporaryDirectory(prefix="cis-serve-web-") as tmp:
        site = os.path.join(tmp, "site")
        os.makedirs(os.path.join(site, "inner"))
        os.makedirs(os.path.join(site, "leaky"))
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write("the page")
        with open(os.path.join(site, "game.js"), "w") as f:
            f.write("the game")
        with gzip.open(os.path.join(site, "game.js.gz"), "wt") as f:
            f.write("the game")
        with open(os.path.join(tmp, "secret.txt"), "w") as f:
            f.write("secret")
        os.symlink("index.html", os.path.join(site, "alias.html"))
        os.symlink(os.path.join(tmp, "secret.txt"), os.path.join(site, "leak.txt"))
        os.symlink(tmp, os.path.join(site, "up"))
        os.symlink(os.path.join(tmp, "secret.txt"), os.path.join(site, "leaky", "index.html"))
        server = subprocess.Popen([sys.executable, sys.argv[1], site], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        try:
            address = server.stdout.readline().strip()
            port = int(address.rsplit(":", 1)[1].strip("/"))
            table = [
                ("/", 200, "the page"),
                ("/index.html", 200, "the page"),
                ("/alias.html", 200, "the page"),  # a link that stays inside
                ("/leak.txt", 404, None),
                ("/up/secret.txt", 404, None),
                ("/leaky/", 404, None),  # the folder's index leads out
                ("/index.html%00.png", 400, None),
                ("/%00", 400, None),
                ("/inner/%2e%2e/%2e%2e/secret.txt", 404, None),
            ]
            for path, status, body in table:
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                try:
                    connection.request("GET", path)
                    response = connection.getresponse()
                    got_status, got_body = response.status, response.read().decode(errors="replace")
                except (OSError, http.client.HTTPException) as error:
                    got_status, got_body = None, "no answer: %s" % error
                finally:
                    connection.close()
                ok = got_status == status and (body is None or got_body == body) \
                    and "secret" not in got_body
                print(("ok    " if ok else "FAIL  ") + "%s: %s (want %s)" % (path, got_status, status))
                if not ok:
                    failures.append(path)
            # The game's script: (Accept-Encoding, Content-Encoding wanted).
            for accepted, encoding in [("gzip, deflate", "gzip"), ("br;q=1", None), (None, None)]:
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                try:
                    connection.request("GET", "/game.js", headers={"Accept-Encoding": accepted} if accepted else {})
                    response = connection.getresponse()
                    sent, body = response.getheader("Content-Encoding"), response.read()
                    kind = response.getheader("Content-Type")
                finally:
                    connection.close()
                if sent == "gzip":
                    body = gzip.decompress(body)
                ok = sent == encoding and body == b"the game" and kind == "text/javascript"
                print(("ok    " if ok else "FAIL  ") + "/game.js taking %s: sent %s, %s (want %s)"
                      % (accepted, sent, kind, encoding))
                if not ok:
                    failures.append("/game.js " + str(accepted))
        finally:
            server.terminate()
            server.wait(timeout=10)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
