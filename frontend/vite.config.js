import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { availableParallelism } from "node:os";

import { limit } from "./test/support/time.js";

// The build output is embedded into the desktop program, which serves it from
// memory under its own scheme; relative asset addresses keep it independent of
// that origin. LUMARO_FRONTEND_OUT lets the C++ build put the output in its own
// build folder.
// The development server (the page of a desktop build configured with
// LUMARO_DEVELOPMENT_SERVER) serves the page under the development policy: the
// production one plus inline scripts and the server's own HTTP and WebSocket
// addresses.
const developmentPolicy =
  "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self' data:; img-src 'self' data: blob:; connect-src 'self' ipc: http://ipc.localhost " +
  "http://127.0.0.1:4317 ws://127.0.0.1:4317; media-src 'self' blob:";

// The groups the desktop's notebook interface shows first (the start-up gate
// and the desk) are fetched and compiled while the entry module runs, through
// modulepreload links in the page, but evaluated only once the shell has
// answered: their word tables are built, in the shell's languages, as they are
// evaluated.
const FIRST_GROUPS = [/\/src\/notebook\/gate\.js$/, /\/src\/notebook\/NotebookApp\.jsx$/];

function preloadFirstGroups() {
  return {
    name: "lumaro-preload-first-groups",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html, { bundle }) {
        if (!bundle) return html;
        const scripts = new Set();
        const styles = new Set();
        const visit = (fileName) => {
          const chunk = bundle[fileName];
          if (!chunk || chunk.type !== "chunk" || chunk.isEntry || scripts.has(fileName)) return;
          scripts.add(fileName);
          for (const style of chunk.viteMetadata?.importedCss ?? []) styles.add(style);
          chunk.imports.forEach(visit);
        };
        for (const chunk of Object.values(bundle)) {
          if (chunk.type === "chunk" && FIRST_GROUPS.some((group) => group.test(chunk.facadeModuleId || ""))) {
            visit(chunk.fileName);
          }
        }
        return [
          ...[...scripts].sort().map((file) => ({
            tag: "link",
            attrs: { rel: "modulepreload", crossorigin: true, href: `./${file}` },
            injectTo: "head",
          })),
          ...[...styles].sort().map((file) => ({
            tag: "link",
            attrs: { rel: "preload", as: "style", crossorigin: true, href: `./${file}` },
            injectTo: "head",
          })),
        ];
      },
    },
  };
}

export default defineConfig({
  base: "./",
  plugins: [react(), preloadFirstGroups()],
  build: {
    outDir: process.env.LUMARO_FRONTEND_OUT || "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    chunkSizeWarningLimit: 2048,
  },
  server: {
    host: "127.0.0.1",
    port: 4317,
    strictPort: true,
    headers: { "Content-Security-Policy": developmentPolicy },
    // The corrector reads the practice table the service carries.
    fs: { allow: [".", "../app/practice/exercises.json"] },
  },
  test: {
    include: ["test/**/*.test.{js,jsx}"],
    // The page is built once for the run, not once per browser test file:
    // they all serve the same production build, and making it again for each
    // one cost minutes on a 2-core machine.
    globalSetup: ["test/support/page-build.js"],
    setupFiles: ["test/support/standards-mode.js", "test/support/unhandled-errors.js"],
    // Most of a browser test's time is spent waiting on the service and the
    // browser, so on a 2-core machine one file per core leaves the processors
    // idle: three files at once there took 58% of the time one at a time did
    // (four, 54%).
    maxWorkers: Math.max(3, availableParallelism() - 1),
    // Every limit is scaled by LUMARO_TIME_SCALE (test/support/time.js).
    testTimeout: limit(60000),
    hookTimeout: limit(120000),
    // The end-to-end tests wait on the real service built with sanitizers, on
    // a machine shared with other builds: one command's round trip there can
    // take seconds, far beyond the one second a poll waits by default. A
    // poll waits as long as a page action may (the files' own default, 30 s):
    // at 15 s a kept working step was once not listed in time while the
    // machine ran twelve browser files under a load of 26.
    expect: { poll: { timeout: limit(30000) } },
  },
});
