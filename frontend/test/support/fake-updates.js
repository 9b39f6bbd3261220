// A small fake of the update service on 127.0.0.1 for the browser tests, and
// a minisign key made for the run (Ed25519 through Node's crypto) to sign its
// packages with. The service answers the manifest in `state.manifest` (none:
// 204) and sends `state.package` at /package in one piece.
import { createHash, generateKeyPairSync, randomBytes, sign } from "node:crypto";
import { createServer } from "node:http";

export const ARCH = { x64: "x86_64", arm64: "aarch64", ia32: "i686", arm: "armv7", riscv64: "riscv64" }[process.arch] ?? "unknown";

// The Base64 of the key's public-key file, and `signature(bytes, version)`:
// the Base64 of the .minisig file of a package whose trusted comment names
// `version`.
export function minisignKey() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const id = randomBytes(8);
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  const file = `untrusted comment: minisign public key\n${Buffer.concat([Buffer.from("Ed"), id, raw]).toString("base64")}\n`;
  const signature = (bytes, version) => {
    const digest = createHash("blake2b512").update(bytes).digest();
    const mark = sign(null, digest, privateKey);
    const trusted = `timestamp:1767000000 file:lumaro version:${version}`;
    const global = sign(null, Buffer.concat([mark, Buffer.from(trusted)]), privateKey);
    const text =
      "untrusted comment: signature from minisign secret key\n" +
      `${Buffer.concat([Buffer.from("ED"), id, mark]).toString("base64")}\n` +
      `trusted comment: ${trusted}\n${global.toString("base64")}\n`;
    return Buffer.from(text).toString("base64");
  };
  return { publicKey: Buffer.from(file).toString("base64"), signature };
}

export function startFakeUpdates() {
  const state = { manifest: null, package: Buffer.alloc(0) };
  const server = createServer((request, response) => {
    if (request.url === `/v1/updates/linux/${ARCH}` && state.manifest) {
      response.writeHead(200, { "content-type": "application/json" });
      return response.end(JSON.stringify(state.manifest));
    }
    if (request.url === "/package") {
      response.writeHead(200, { "content-type": "application/octet-stream", "content-length": state.package.length });
      return response.end(state.package);
    }
    response.writeHead(204);
    response.end();
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const url = `http://127.0.0.1:${server.address().port}`;
      resolve({ state, server, url, stop: () => new Promise((done) => server.close(done)) });
    });
  });
}
