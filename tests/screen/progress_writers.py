#!/usr/bin/env python3
"""Writes into fixtures/ what tools that cannot run here write to a terminal while they work.

pip (its rich progress bars), docker pull (a list of layers redrawn with cursor up and down),
apt-get (percentages redrawn, lines cleared with blanks), cargo (a bar erased before each
message) and npm's spinner (backspaces). The bytes follow what each tool writes; the names and
sizes are made up. Run by hand to renew the files; the comparison reads the files committed.
"""
import os

ESC = "\x1b"
CSI = ESC + "["
HERE = os.path.dirname(os.path.abspath(__file__))


def pip():
    out = ["Collecting numpy\r\n", "  Downloading numpy-1.26.4-cp311-manylinux.whl (18.2 MB)\r\n"]
    out.append(CSI + "?25l")
    for step in range(0, 41, 4):
        done = "━" * step
        rest = ("╺" + "━" * (39 - step)) if step < 40 else ""
        size = 18.2 * step / 40
        out.append(f"\r{CSI}2K     {CSI}38;5;197m{done}{CSI}0m{CSI}38;5;237m{rest}{CSI}0m "
                   f"{CSI}32m{size:.1f}/18.2 MB{CSI}0m {CSI}31m9.1 MB/s{CSI}0m eta "
                   f"{CSI}36m0:00:0{(40 - step) // 8}{CSI}0m")
    out.append(f"\r{CSI}2K     {CSI}90m{'━' * 40}{CSI}0m {CSI}32m18.2/18.2 MB{CSI}0m "
               f"{CSI}31m9.1 MB/s{CSI}0m eta {CSI}36m0:00:00{CSI}0m\r\n")
    out.append(CSI + "?25h")
    out.append("Saved ./numpy-1.26.4-cp311-manylinux.whl\r\nSuccessfully downloaded numpy\r\n")
    return "".join(out)


def docker():
    layers = ["a2abf6c4d29d", "a9edb18cadd1", "589b7251471a", "186b1aaa4aa6"]
    out = ["Using default tag: latest\r\n", "latest: Pulling from library/nginx\r\n"]
    for layer in layers:
        out.append(f"{layer}: Pulling fs layer \r\n")

    def update(index, text):
        diff = len(layers) - index
        out.append(f"{CSI}{diff}A{CSI}2K\r{layers[index]}: {text}\r{CSI}{diff}B")

    for step in range(1, 6):
        for index in range(len(layers)):
            if step < 5:
                bar = "=" * (step * 10 - 1) + ">" + " " * (50 - step * 10)
                update(index, f"Downloading [{bar}]  {step * 6}.{index}MB/31.4MB")
            else:
                update(index, "Download complete ")
    for index in range(len(layers)):
        update(index, "Pull complete ")
    out.append("Digest: sha256:0d17b565c37bcbd895e9d92315a05c1c3c9a29f762b011a10c54a66cd53c9b31\r\n")
    out.append("Status: Downloaded newer image for nginx:latest\r\n")
    return "".join(out)


def apt():
    out = []
    for percent in (0, 33, 66, 100):
        out.append(f"\rReading package lists... {percent}%")
    out.append("\rReading package lists... Done\r\n")
    for percent in (0, 50, 100):
        out.append(f"\rBuilding dependency tree... {percent}%")
    out.append("\rBuilding dependency tree... Done\r\n")
    out.append("The following NEW packages will be installed:\r\n  hello\r\n")
    out.append("0% [Working]")
    out.append("\r            \rGet:1 file:/srv/mirror bookworm/main amd64 hello amd64 2.10-3 [54.2 kB]\r\n")
    for percent, got in ((12, 6.5), (57, 30.9), (93, 50.4)):
        out.append(f"{percent}% [1 hello {got} kB/54.2 kB {int(got / 54.2 * 100)}%]")
        out.append("\r" + " " * 40 + "\r")
    out.append("Fetched 54.2 kB in 0s (812 kB/s)\r\n")
    return "".join(out)


def cargo():
    crates = ["proc-macro2 v1.0.78", "unicode-ident v1.0.12", "quote v1.0.35", "syn v2.0.48",
              "serde_derive v1.0.196", "serde v1.0.196", "demo v0.1.0 (/src/demo)"]
    out = []
    for index, crate in enumerate(crates):
        out.append(f"\r{CSI}K{CSI}1m{CSI}32m   Compiling{CSI}0m {crate}\r\n")
        filled = index * 25 // len(crates)
        bar = "=" * filled + ">" + " " * (25 - filled)
        out.append(f"{CSI}1m{CSI}36m    Building{CSI}0m [{bar}] {index}/{len(crates)}: {crate.split()[0]}")
    out.append(f"\r{CSI}K{CSI}1m{CSI}32m    Finished{CSI}0m dev [unoptimized + debuginfo] in 4.21s\r\n")
    return "".join(out)


def npm():
    out = ["npm WARN deprecated inflight@1.0.6\r\n"]
    frames = "|/-\\"
    out.append(" ")
    for k in range(24):
        out.append("\b" + frames[k % 4])
    out.append("\b \b")
    out.append("\r\nadded 142 packages in 3s\r\n")
    return "".join(out)


def main():
    for name, writer in (("pip", pip), ("docker-pull", docker), ("apt-get", apt), ("cargo", cargo),
                         ("npm", npm)):
        with open(os.path.join(HERE, "fixtures", name + ".log"), "w", encoding="utf-8",
                  newline="") as file:
            file.write(writer())


if __name__ == "__main__":
    main()
