import json
def dumps(doc):
    """Scene/template JSON: one object per line group, one component per line."""
    out = ["{"]
    if "comment" in doc:
        out.append('  "comment": ' + json.dumps(doc["comment"]) + ",")
    out.append('  "objects": [')
    objs = doc["objects"]
    for i, o in enumerate(objs):
        head = {k: v for k, v in o.items() if k not in ("components", "overrides")}
        line = "    " + json.dumps(head)[:-1]
        parts = []
        if "overrides" in o:
            parts.append('"overrides": ' + json.dumps(o["overrides"]))
        if "components" in o:
            comps = ",\n".join("      " + json.dumps(c) for c in o["components"])
            parts.append('"components": [\n' + comps + "]")
        if parts:
            line += (", " if len(head) else "") + ", ".join(parts)
        line += "}" + ("," if i + 1 < len(objs) else "")
        out.append(line)
    out.append("  ]")
    out.append("}")
    return "\n".join(out) + "\n"
def write(path, doc):
    text = dumps(doc)
    json.loads(text)
    with open(path, "w") as f:
        f.write(text)
