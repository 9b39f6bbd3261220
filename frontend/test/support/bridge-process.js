// The loopback test bridge as a process, for the browser tests and for the
// real window's tests, which run under plain Node (no test runner): start one
// and send it a command as the page does.
import { spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";

export const ROOT = path.resolve(import.meta.dirname, "../..");
export const BRIDGE = process.env.LUMARO_TEST_BRIDGE || path.resolve(ROOT, "../build/dev/tools/lumaro-test-bridge");

// One command sent to the bridge at `address` as the page sends it; answers
// its value, or throws the refusal.
export async function invoke(address, command, args = {}) {
  const response = await fetch(`${address}__lumaro/invoke`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ command, payload: { args } }),
  });
  const answer = await response.json();
  if (!answer.ok) throw answer.value;
  return answer.value;
}

// Starts the bridge `program` with `args` and answers its address with the
// child process and `stop`, which closes its standard input and waits for it
// to end. `env`: its environment (this process's when none); `through`: a
// command and its arguments that start the bridge in its stead (a
// namespace's entry, say).
export async function startBridgeProgram(program, args, { env, through = [] } = {}) {
  const [first, ...before] = [...through, program];
  const child = spawn(first, [...before, ...args], { stdio: ["pipe", "pipe", "inherit"], ...(env ? { env } : {}) });
  const lines = createInterface({ input: child.stdout });
  const address = await new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`the bridge ended with ${code}`)));
    lines.once("line", (line) => resolve(line.replace(/^listening /, "")));
  });
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const ended = new Promise((resolve) => child.once("exit", resolve));
    child.stdin.end();
    await ended;
  };
  return { address, child, stop };
}
