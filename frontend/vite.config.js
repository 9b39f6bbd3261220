import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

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

export default defineConfig({
  base: "./",
  plugins: [react()],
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
  },
  test: {
    include: ["test/**/*.test.{js,jsx}"],
    testTimeout: 60000,
    hookTimeout: 120000,
  },
});
