"""The sound file cache's memory budget, written from its rules: an entry
per name, its decoded bytes counted when the update loads it, entries
without instances idle in the order they became idle, and at the end of
every update the idle entries trimmed oldest first while the total is at
least the budget.

Input (argv[1]): the budget on the first line, then one operation a line:
  play <name> <bytes>   a looping play of the name (bytes: what it decodes to)
  stop <name>           stops the oldest playing instance of the name
  update                one sound update
Output: after every update, "u <total> <entries> idle <names oldest first>".
"""
import sys


def main():
    lines = open(sys.argv[1]).read().split("\n")
    budget = int(lines[0])
    entries = {}   # name -> {"bytes", "loaded", "instances", "size"}
    idle = []      # names, oldest first
    total = 0
    out = []
    for line in lines[1:]:
        if not line:
            continue
        op = line.split()
        if op[0] == "play":
            name, size = op[1], int(op[2])
            if name not in entries:
                entries[name] = {"bytes": 0, "loaded": False, "instances": 0, "size": size}
            entries[name]["instances"] += 1
            if name in idle:
                idle.remove(name)
        elif op[0] == "stop":
            e = entries.get(op[1])
            if e and e["instances"]:
                e["instances"] -= 1
                if e["instances"] == 0:
                    idle.append(op[1])
        elif op[0] == "update":
            for e in entries.values():
                if not e["loaded"]:
                    e["loaded"] = True
                    e["bytes"] = e["size"]
                    total += e["size"]
            while total >= budget and idle:
                name = idle.pop(0)
                total -= entries[name]["bytes"]
                del entries[name]
            out.append("u %d %d idle%s" % (total, len(entries), "".join(" " + n for n in idle)))
    print("\n".join(out))


main()
